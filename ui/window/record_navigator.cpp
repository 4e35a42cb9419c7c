// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/record_navigator.h"

#include <QScrollBar>
#include <QSignalBlocker>
#include <algorithm>
#include <cstdlib>

namespace ormis {

RecordNavigator::RecordNavigator(QScrollBar* bar, int minimum, int maximum, int position)
    : QObject(bar), bar_(bar), minimum_(minimum), maximum_(maximum), position_(position) {
  // The position is clamped between the smaller and larger end, whichever one is the maximum. With
  // minimum 1 and maximum 0, it may be 0 or 1.
  position_ = std::clamp(position_, std::min(minimum_, maximum_), std::max(minimum_, maximum_));
  bar_->setSingleStep(1);
  updateBar();
  connect(bar_, &QScrollBar::valueChanged, this, &RecordNavigator::onBarMoved);
}

void RecordNavigator::setMaximum(int maximum) {
  maximum_ = maximum;
  position_ = std::clamp(position_, std::min(minimum_, maximum_), std::max(minimum_, maximum_));
  updateBar();
}

void RecordNavigator::setPosition(int position) {
  position = std::clamp(position, std::min(minimum_, maximum_), std::max(minimum_, maximum_));
  // Nothing is emitted when the position is unchanged.
  if (position == position_) return;
  position_ = position;
  updateBar();
  Q_EMIT positionChanged(position_);
}

void RecordNavigator::updateBar() {
  // The bar runs from 0 (the minimum, at the left) to the distance to the maximum.
  const QSignalBlocker blocker(bar_);
  bar_->setRange(0, std::abs(maximum_ - minimum_));
  // The page step is a tenth of the span and at least 1; a span of 25 gives 2.
  bar_->setPageStep(std::max(1, std::abs(maximum_ - minimum_) / 10));
  // With minimum 1, maximum 0 and position 0, the direction is -1, so the bar value is 1.
  bar_->setValue((position_ - minimum_) * direction());
}

void RecordNavigator::onBarMoved(int barValue) {
  // This reverses the mapping in updateBar: bar value 1 with minimum 1 and direction -1 gives
  // position 0.
  const int position = minimum_ + barValue * direction();
  if (position == position_) return;
  position_ = position;
  Q_EMIT positionChanged(position_);
}

}  // namespace ormis
