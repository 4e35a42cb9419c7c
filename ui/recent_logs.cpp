// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/recent_logs.h"

#include <QByteArray>
#include <QFile>
#include <QVariantList>
#include <algorithm>
#include <filesystem>
#include <system_error>

namespace ormis {
namespace {

// The list is kept as byte arrays, not text, so a file name that is not valid UTF-8 comes back
// with the same bytes it was stored with.
const QString kRecentKey = QStringLiteral("recentLogs");
const QString kFolderKey = QStringLiteral("lastFolder");

}  // namespace

// An INI file in the user's scope; the caller owns the returned object and each call opens its
// own.
std::unique_ptr<QSettings> ViewerSettings() {
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                     QStringLiteral("ORMIS-4"), QStringLiteral("ormis-viewer"));
}

// Empty entries are skipped, and at most kMaxCount are returned in their stored order, so a longer
// list in the file yields only its first entries.
std::vector<std::string> RecentLogs::paths() const {
  std::vector<std::string> paths;
  for (const QVariant& entry : settings_.value(kRecentKey).toList()) {
    const QByteArray path = entry.toByteArray();
    if (!path.isEmpty() && paths.size() < kMaxCount) paths.push_back(path.toStdString());
  }
  return paths;
}

void RecentLogs::add(const std::string& given) {
  // A name given on the command line is relative to a directory the next run may not share.
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(given, error);
  // When the name cannot be made absolute, it is kept as given; otherwise "." and ".." are folded,
  // so "/l/x/../a.log" is stored as "/l/a.log".
  const std::string path = error ? given : absolute.lexically_normal().string();
  std::vector<std::string> list = paths();
  // Removing every copy first, then inserting at the front, moves a reopened log to the top
  // without duplicating it.
  std::erase(list, path);
  list.insert(list.begin(), path);
  if (list.size() > kMaxCount) list.resize(kMaxCount);
  store(list);
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos) {
    // For a log in the root, such as "/a.log", the slash is at 0 and the folder kept is "/" rather
    // than an empty string.
    const std::string folder = path.substr(0, std::max<std::size_t>(slash, 1));
    settings_.setValue(kFolderKey, QByteArray::fromStdString(folder));
  }
}

void RecentLogs::remove(const std::string& path) {
  std::vector<std::string> list = paths();
  // Storing only when something was erased leaves the settings untouched for a path that is not in
  // the list.
  if (std::erase(list, path) > 0) store(list);
}

QString RecentLogs::lastFolder() const {
  return QFile::decodeName(settings_.value(kFolderKey).toByteArray());
}

void RecentLogs::store(const std::vector<std::string>& paths) {
  QVariantList list;
  for (const std::string& path : paths) list << QByteArray::fromStdString(path);
  settings_.setValue(kRecentKey, list);
}

}  // namespace ormis
