// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLineEdit>

#include "decoding/limits.h"

namespace ormis {

// A channel's read-only value box. A plain QLineEdit shows the end of a text that does not
// fit, which turns -0.015625 into 0.015625; this one shows the start and the whole text on
// hover. It also marks a value that is not what the shown line says: a field that did not
// convert or is missing gives none (an orange frame), and a record outside the current load
// has no line at all (dimmed text).
//
// A value out of limits fills the box yellow or red. The selected channel is therefore not
// told by a fill but by a bold blue frame, which shows on any of them.
class ValueBox : public QLineEdit {
  Q_OBJECT
  Q_PROPERTY(bool highlighted READ highlighted)

 public:
  explicit ValueBox(QWidget* parent);

  // `flagNote` explains a value that is not the line's own, `staleNote` a record that is not
  // part of the current load, `limitNote` a value out of limits; each is empty when it does
  // not apply.
  void showValue(const QString& text, const QString& flagNote, const QString& staleNote,
                 LimitLevel limit = LimitLevel::None, const QString& limitNote = QString());
  void setHighlighted(bool highlighted);

  bool flagged() const { return flagged_; }
  bool dimmed() const { return dimmed_; }
  bool highlighted() const { return highlighted_; }
  LimitLevel limitLevel() const { return limit_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void updateColours();

  bool flagged_ = false;
  bool dimmed_ = false;
  bool highlighted_ = false;
  LimitLevel limit_ = LimitLevel::None;
};

// The frame the selected channel's box wears.
QColor SelectionFrameColour();

}  // namespace ormis
