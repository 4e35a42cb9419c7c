// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/value_box.h"

#include <QPainter>
#include <QPen>

#include "ui/chart/limit_lines.h"
#include "ui/window/widget_look.h"

namespace ormis {
namespace {

const QColor kBoxWhite(255, 255, 255);
const QColor kSelectedBlue(0, 84, 210);
const QColor kFlagOrange(255, 128, 0);
const QColor kDimmedText(150, 150, 150);

constexpr int kSelectionWidth = 3;
constexpr int kFlagWidth = 2;

}  // namespace

QColor SelectionFrameColour() {
  return kSelectedBlue;
}

ValueBox::ValueBox(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  // A click still selects its text for copying; Tab goes past the 29 boxes to the controls.
  setFocusPolicy(Qt::ClickFocus);
  updateColours();
}

void ValueBox::showValue(const QString& text, const QString& flagNote, const QString& staleNote,
                         LimitLevel limit, const QString& limitNote) {
  // Most channels keep their value from one record to the next; moving the cursor of each
  // box costs more than the rest of a step.
  if (text != this->text()) setText(text);
  if (cursorPosition() != 0) setCursorPosition(0);
  QStringList tip{text};
  for (const QString& note : {limitNote, flagNote, staleNote}) {
    if (!note.isEmpty()) tip << note;
  }
  setToolTip(tip.join(QLatin1Char('\n')));
  const bool flagged = !flagNote.isEmpty();
  const bool dimmed = !staleNote.isEmpty();
  if (flagged != flagged_ || dimmed != dimmed_ || limit != limit_) {
    flagged_ = flagged;
    dimmed_ = dimmed;
    limit_ = limit;
    updateColours();
    update();
  }
}

void ValueBox::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  update();
}

void ValueBox::updateColours() {
  SetBoxColours(this, limit_ == LimitLevel::None ? kBoxWhite : LimitColour(limit_),
                dimmed_ ? kDimmedText : QColor(Qt::black));
}

void ValueBox::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!flagged_ && !highlighted_) return;
  QPainter painter(this);
  QRectF edge = QRectF(rect());
  if (highlighted_) {
    const qreal half = kSelectionWidth / 2.0;
    painter.setPen(QPen(kSelectedBlue, kSelectionWidth));
    painter.drawRect(edge.adjusted(half, half, -half, -half));
    // A flagged value's frame goes inside the selection's, so both are seen.
    edge.adjust(kSelectionWidth, kSelectionWidth, -kSelectionWidth, -kSelectionWidth);
  }
  if (flagged_) {
    const qreal half = kFlagWidth / 2.0;
    painter.setPen(QPen(kFlagOrange, kFlagWidth));
    painter.drawRect(edge.adjusted(half, half, -half, -half));
  }
}

}  // namespace ormis
