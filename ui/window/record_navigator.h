// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QScrollBar;

namespace ormis {

// The record navigator over a QScrollBar. The window needs a scroll bar whose minimum stays
// put when the maximum is set below it: minimum 1 and maximum 0 give the positions 0 and 1,
// with 1 at the left end. QScrollBar would instead move its minimum down to the new maximum,
// so this class keeps the logical minimum, maximum and position itself and shows the bar as
// the distance from the minimum.
class RecordNavigator : public QObject {
  Q_OBJECT

 public:
  RecordNavigator(QScrollBar* bar, int minimum, int maximum, int position);

  int minimum() const { return minimum_; }
  int maximum() const { return maximum_; }
  int position() const { return position_; }

  // A position outside the new range moves to its nearer end. No positionChanged: the only
  // caller shows the record at the position right after.
  void setMaximum(int maximum);
  // Clamped to the range; emits positionChanged when the position changes.
  void setPosition(int position);

 Q_SIGNALS:
  void positionChanged(int position);

 private:
  int direction() const { return maximum_ >= minimum_ ? 1 : -1; }
  void updateBar();
  void onBarMoved(int barValue);

  QScrollBar* bar_;
  int minimum_;
  int maximum_;
  int position_;
};

}  // namespace ormis
