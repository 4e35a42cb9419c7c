// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/viewer_settings.h"

#include <QVariantList>
#include <algorithm>

#include "decoding/channel_table.h"

namespace ormis {
namespace {

// Top-level keys; paths are stored under them as byte arrays rather than strings, so names that
// are not UTF-8 come back unchanged.
const QString kRecentKey = QStringLiteral("recentLogs");
const QString kFolderKey = QStringLiteral("lastFolder");
const QString kLimitsKey = QStringLiteral("limitsFile");
const QString kWrittenKey = QStringLiteral("writtenFiles");

// The keys below are read and written only between beginGroup(kViewGroup) and endGroup(), so in
// the file they sit under the view group.
const QString kViewGroup = QStringLiteral("view");
const QString kChannelKey = QStringLiteral("channel");
const QString kPlottedKey = QStringLiteral("plotted");
const QString kXAxisKey = QStringLiteral("xAxis");
const QString kRangeKey = QStringLiteral("range");
const QString kRangeFirstKey = QStringLiteral("rangeFirst");
const QString kGeometryKey = QStringLiteral("geometry");

// A channel index is valid from 0 up to CHANNEL_COUNT - 1; stored values outside that are dropped
// when read.
bool IsChannel(int channel) {
  return channel >= 0 && channel < CHANNEL_COUNT;
}

// A missing key gives an invalid QVariant, whose list is empty, so the result is an empty vector
// rather than an error.
std::vector<QByteArray> Entries(const QVariant& list) {
  std::vector<QByteArray> entries;
  for (const QVariant& entry : list.toList()) entries.push_back(entry.toByteArray());
  return entries;
}

QVariantList ListOf(const std::vector<QByteArray>& entries) {
  QVariantList list;
  for (const QByteArray& entry : entries) list << entry;
  return list;
}

}  // namespace

ViewerSettings::ViewerSettings()
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("ORMIS-4"),
                QStringLiteral("ormis-viewer")) {}

std::vector<std::string> ViewerSettings::recentLogs() const {
  std::vector<std::string> paths;
  // Empty entries are skipped, so a blank line in a hand-edited list never becomes a recent log.
  for (const QByteArray& path : Entries(settings_.value(kRecentKey)))
    if (!path.isEmpty()) paths.push_back(path.toStdString());
  return paths;
}

void ViewerSettings::setRecentLogs(const std::vector<std::string>& paths) {
  std::vector<QByteArray> entries;
  for (const std::string& path : paths) entries.push_back(QByteArray::fromStdString(path));
  settings_.setValue(kRecentKey, ListOf(entries));
}

QByteArray ViewerSettings::lastFolder() const {
  return settings_.value(kFolderKey).toByteArray();
}

void ViewerSettings::setLastFolder(const std::string& folder) {
  settings_.setValue(kFolderKey, QByteArray::fromStdString(folder));
}

std::string ViewerSettings::limitsFile() const {
  return settings_.value(kLimitsKey).toByteArray().toStdString();
}

void ViewerSettings::setLimitsFile(const std::string& path) {
  settings_.setValue(kLimitsKey, QByteArray::fromStdString(path));
}

void ViewerSettings::clearLimitsFile() {
  // Removing the key, rather than storing an empty value, makes limitsFile() read back empty just
  // as on a first run.
  settings_.remove(kLimitsKey);
}

std::vector<QByteArray> ViewerSettings::writtenFiles() const {
  return Entries(settings_.value(kWrittenKey));
}

void ViewerSettings::setWrittenFiles(const std::vector<QByteArray>& entries) {
  settings_.setValue(kWrittenKey, ListOf(entries));
}

// Not const because beginGroup and endGroup change the QSettings object's current group; every
// read here must sit between the two.
SavedView ViewerSettings::savedView() {
  SavedView view;
  settings_.beginGroup(kViewGroup);
  bool ok = false;
  // toInt sets ok to false for a missing or non-numeric value, and the default channel in view is
  // then kept.
  const int channel = settings_.value(kChannelKey).toInt(&ok);
  if (ok && IsChannel(channel)) view.channel = channel;
  for (const QVariant& entry : settings_.value(kPlottedKey).toList()) {
    const int plotted = entry.toInt(&ok);
    // Skips non-numbers, invalid channels and repeats, so a stored list of 3, 3, -1 gives just 3.
    if (!ok || !IsChannel(plotted) || std::ranges::count(view.plotted, plotted) > 0) continue;
    // Past kMaxChartSeries the later entries are ignored, so the first ones stored win.
    if (view.plotted.size() < static_cast<std::size_t>(kMaxChartSeries))
      view.plotted.push_back(plotted);
  }
  const int xAxis = settings_.value(kXAxisKey).toInt(&ok);
  // Accepts only the enum's values from 0 up to CaptureTime; anything else leaves the default x
  // mode.
  if (ok && xAxis >= 0 && xAxis <= static_cast<int>(ChartXMode::CaptureTime))
    view.xMode = static_cast<ChartXMode>(xAxis);
  const int kind = settings_.value(kRangeKey).toInt(&ok);
  if (ok && kind >= 0 && kind <= static_cast<int>(RecordRange::Kind::From)) {
    view.range.kind = static_cast<RecordRange::Kind>(kind);
    const qint64 first = settings_.value(kRangeFirstKey).toLongLong(&ok);
    // The first record counts only for a From range; a From range with first missing or below 1
    // falls back to a default RecordRange, not From with a bad start.
    if (view.range.kind == RecordRange::Kind::From) {
      if (ok && first >= 1)
        view.range.first = first;
      else
        view.range = RecordRange{};
    }
  }
  view.geometry = settings_.value(kGeometryKey).toByteArray();
  settings_.endGroup();
  return view;
}

// Writes every field, first included even when the range is not From; savedView ignores it then.
void ViewerSettings::setSavedView(const SavedView& view) {
  settings_.beginGroup(kViewGroup);
  settings_.setValue(kChannelKey, view.channel);
  QVariantList plotted;
  for (const int channel : view.plotted) plotted << channel;
  settings_.setValue(kPlottedKey, plotted);
  settings_.setValue(kXAxisKey, static_cast<int>(view.xMode));
  settings_.setValue(kRangeKey, static_cast<int>(view.range.kind));
  settings_.setValue(kRangeFirstKey, static_cast<qlonglong>(view.range.first));
  settings_.setValue(kGeometryKey, view.geometry);
  settings_.endGroup();
}

}  // namespace ormis
