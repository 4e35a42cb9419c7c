/*
 * A read-only line edit that shows one value. showValue sets the text and tooltip, and records
 * whether the value is flagged or dimmed. updateColours turns the highlighted and dimmed states
 * into box colours, and paintEvent draws an orange frame over flagged boxes. Colours change only
 * when one of these states actually changes.
 */
#include "ui/value_box.h"

#include <QPainter>
#include <QPen>

#include "ui/widget_look.h"

namespace ormis {
namespace {

const QColor kBoxWhite(255, 255, 255);
const QColor kSelectedYellow(255, 255, 192);
const QColor kFlagOrange(255, 128, 0);
const QColor kDimmedText(150, 150, 150);

}  // namespace

ValueBox::ValueBox(QWidget* parent) : QLineEdit(parent) {
  setReadOnly(true);
  updateColours();
}

void ValueBox::showValue(const QString& text, const QString& flagNote, const QString& staleNote) {
  // Most channels keep their value from one record to the next; moving the cursor of each
  // box costs more than the rest of a step.
  if (text != this->text()) setText(text);
  // Puts the cursor at 0 so a value wider than the box shows its start.
  if (cursorPosition() != 0) setCursorPosition(0);
  // The tooltip holds the full value, then each non-empty note on a line of its own.
  QStringList tip{text};
  for (const QString& note : {flagNote, staleNote}) {
    if (!note.isEmpty()) tip << note;
  }
  setToolTip(tip.join(QLatin1Char('\n')));
  const bool flagged = !flagNote.isEmpty();
  const bool dimmed = !staleNote.isEmpty();
  // Recolours and repaints only when the flag or dim state changed, so a step that keeps the state
  // costs nothing here.
  if (flagged != flagged_ || dimmed != dimmed_) {
    flagged_ = flagged;
    dimmed_ = dimmed;
    updateColours();
    update();
  }
}

void ValueBox::setHighlighted(bool highlighted) {
  if (highlighted == highlighted_) return;
  highlighted_ = highlighted;
  updateColours();
}

void ValueBox::updateColours() {
  SetBoxColours(this, highlighted_ ? kSelectedYellow : kBoxWhite,
                dimmed_ ? kDimmedText : QColor(Qt::black));
}

void ValueBox::paintEvent(QPaintEvent* event) {
  QLineEdit::paintEvent(event);
  if (!flagged_) return;
  QPainter painter(this);
  painter.setPen(QPen(kFlagOrange, 2));
  // Inset by one pixel so the 2-pixel pen stays inside the widget's rectangle.
  painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
}

}  // namespace ormis
