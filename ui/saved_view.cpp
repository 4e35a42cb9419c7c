// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/saved_view.h"

#include <QVariantList>
#include <algorithm>

#include "decoding/channel_table.h"

namespace ormis {
namespace {

const QString kGroup = QStringLiteral("view");
const QString kChannelKey = QStringLiteral("channel");
const QString kPlottedKey = QStringLiteral("plotted");
const QString kXAxisKey = QStringLiteral("xAxis");
const QString kRangeKey = QStringLiteral("range");
const QString kRangeFirstKey = QStringLiteral("rangeFirst");
const QString kGeometryKey = QStringLiteral("geometry");

// Valid channels run from 0 to CHANNEL_COUNT - 1.
bool IsChannel(int channel) {
  return channel >= 0 && channel < CHANNEL_COUNT;
}

}  // namespace

// A missing, non-numeric or out-of-range value leaves that field at its SavedView default, so a
// damaged or older settings file still yields a usable view.
SavedView ReadSavedView(QSettings& settings) {
  SavedView view;
  settings.beginGroup(kGroup);
  bool ok = false;
  const int channel = settings.value(kChannelKey).toInt(&ok);
  if (ok && IsChannel(channel)) view.channel = channel;
  for (const QVariant& entry : settings.value(kPlottedKey).toList()) {
    const int plotted = entry.toInt(&ok);
    // Non-numbers, invalid channels and repeats are skipped; only the first kMaxChartSeries
    // distinct channels are kept.
    if (!ok || !IsChannel(plotted) || std::ranges::count(view.plotted, plotted) > 0) continue;
    if (view.plotted.size() < static_cast<std::size_t>(kMaxChartSeries))
      view.plotted.push_back(plotted);
  }
  const int xAxis = settings.value(kXAxisKey).toInt(&ok);
  if (ok && xAxis >= 0 && xAxis <= static_cast<int>(ChartXMode::CaptureTime))
    view.xMode = static_cast<ChartXMode>(xAxis);
  const int kind = settings.value(kRangeKey).toInt(&ok);
  // A kind past From is ignored. Any other kind is taken as stored, and rangeFirst is read only
  // for From.
  if (ok && kind >= 0 && kind <= static_cast<int>(RecordRange::Kind::From)) {
    view.range.kind = static_cast<RecordRange::Kind>(kind);
    const qint64 first = settings.value(kRangeFirstKey).toLongLong(&ok);
    if (view.range.kind == RecordRange::Kind::From) {
      // A From range needs a first record of at least 1; otherwise the whole range falls back to
      // its default, not just its first record.
      if (ok && first >= 1)
        view.range.first = first;
      else
        view.range = RecordRange{};
    }
  }
  // The geometry bytes are passed on unchecked, and they are empty when the key is absent.
  view.geometry = settings.value(kGeometryKey).toByteArray();
  settings.endGroup();
  return view;
}

void WriteSavedView(QSettings& settings, const SavedView& view) {
  settings.beginGroup(kGroup);
  settings.setValue(kChannelKey, view.channel);
  QVariantList plotted;
  for (const int channel : view.plotted) plotted << channel;
  settings.setValue(kPlottedKey, plotted);
  settings.setValue(kXAxisKey, static_cast<int>(view.xMode));
  settings.setValue(kRangeKey, static_cast<int>(view.range.kind));
  // The first record is written for every kind; the reader ignores it unless the kind is From.
  settings.setValue(kRangeFirstKey, static_cast<qlonglong>(view.range.first));
  settings.setValue(kGeometryKey, view.geometry);
  settings.endGroup();
}

// The window is first shrunk to fit inside the available area less the margins, then moved just
// far enough to lie fully inside it.
QRect KeepOnScreen(QRect window, QMargins margins, QRect available) {
  const QRect inner = available.marginsRemoved(margins);
  QRect kept(window.topLeft(), window.size().boundedTo(inner.size()));
  // The upper bound is the last left edge at which the window still fits: with inner 0..1919 and a
  // width of 400, a window at 1800 moves to 1919 - 400 + 1 = 1520.
  kept.moveLeft(std::clamp(kept.left(), inner.left(), inner.right() - kept.width() + 1));
  kept.moveTop(std::clamp(kept.top(), inner.top(), inner.bottom() - kept.height() + 1));
  return kept;
}

}  // namespace ormis
