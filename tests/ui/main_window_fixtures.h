// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArrayList>
#include <QLineEdit>
#include <QLineSeries>
#include <QList>
#include <QPointF>
#include <QRadioButton>
#include <QString>
#include <QStringList>
#include <optional>

#include "decoding/channel_table.h"
#include "tests/ui/ui_fixtures.h"
#include "tests/ui/window_bench.h"
#include "ui/window/chart_pane.h"
#include "ui/chart/qt_chart_surface.h"
#include "ui/window/main_window.h"

// What the main window's stories look at, shared by the tests of the window, its channel
// panel and its notice strip.
namespace ormis::testing {

inline const QColor kWhite(255, 255, 255);

inline QColor BoxColour(const QLineEdit* box) {
  return box->palette().color(QPalette::Base);
}

// The selected channel's box wears a frame; without limits every box stays white.
inline QList<int> HighlightedBoxes(const WindowControls& ui) {
  QList<int> boxes;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const QLineEdit* box = ui.valueBoxes[static_cast<std::size_t>(i)];
    if (box->property("highlighted").toBool()) boxes << i;
    if (BoxColour(box) != kWhite) boxes << -1000 - i;  // shows up as a mismatch
  }
  return boxes;
}

inline QList<int> CheckedRadios(const WindowControls& ui) {
  QList<int> radios;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    if (ui.channelRadios[static_cast<std::size_t>(i)]->isChecked()) radios << i;
  }
  return radios;
}

inline QString Box(const WindowControls& ui, int channel) {
  return ui.valueBoxes[static_cast<std::size_t>(channel)]->text();
}

inline QList<double> ChartValues(MainWindow& form) {
  QList<double> values;
  for (const QPointF& point : form.chartPane().surface().series()->points()) values << point.y();
  return values;
}

inline QString PaddedName(const MainWindow&, int channel) {
  const std::string_view name = kChannelTable[static_cast<std::size_t>(channel)].name;
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

// A marked line of zeros with `field` in channel `channel`'s place.
inline QString LineWith(int channel, const QString& field) {
  QStringList fields;
  for (int i = 0; i < CHANNEL_COUNT; ++i) fields << (i >= 5 && i <= 16 ? "0000" : "0");
  fields[channel] = field;
  return QStringLiteral("SYS ") + fields.join(QLatin1Char(' '));
}

// The box shows its text from the first character on: QLineEdit scrolls to its cursor when
// it paints, so the cursor must be at 0 and drawn at the box's left edge.
inline bool ShowsItsStart(QLineEdit* box) {
  box->grab();
  const QRect cursor = box->inputMethodQuery(Qt::ImCursorRectangle).toRect();
  return box->cursorPosition() == 0 && cursor.center().x() >= 0 &&
         cursor.center().x() < box->width() / 4;
}

inline QByteArrayList Lines(const QByteArray& bytes) {
  QByteArrayList lines = bytes.split('\n');
  for (QByteArray& line : lines) line.chop(line.endsWith('\r') ? 1 : 0);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// A window with its own prompt, in a fresh folder that is the current directory.
struct Bench : WindowBench {
  QString writeLog(const QString& name, const QByteArray& bytes) {
    return WriteFile(path(name), bytes);
  }
  void openThroughMenu(const std::optional<QString>& answer) {
    prompt.openAnswer = answer;
    ui.openAction->trigger();
    WaitForLoad(form);
  }
};

}  // namespace ormis::testing
