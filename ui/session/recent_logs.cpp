// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/recent_logs.h"

#include <QFile>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "ui/session/viewer_settings.h"

namespace ormis {

// The stored list is cut to kMaxCount, so a settings list longer than eight entries never shows
// more than eight.
std::vector<std::string> RecentLogs::paths() const {
  std::vector<std::string> paths = settings_.recentLogs();
  if (paths.size() > std::size_t{kMaxCount}) paths.resize(std::size_t{kMaxCount});
  return paths;
}

void RecentLogs::add(const std::string& given) {
  // A name given on the command line is relative to a directory the next run may not share.
  std::error_code error;
  // When the name cannot be made absolute, it is kept as given. lexically_normal drops "." and
  // "dir/.." without touching the disk, so "logs/../a.log" becomes "<cwd>/a.log".
  const std::filesystem::path absolute = std::filesystem::absolute(given, error);
  const std::string path = error ? given : absolute.lexically_normal().string();
  std::vector<std::string> list = paths();
  // Erasing before inserting means a log opened again moves to the front instead of being listed
  // twice.
  std::erase(list, path);
  list.insert(list.begin(), path);
  if (list.size() > std::size_t{kMaxCount}) list.resize(std::size_t{kMaxCount});
  settings_.setRecentLogs(list);
  // A name with no slash leaves the last folder unchanged. std::max keeps the root: for "/a.log"
  // the slash is at 0, and the folder becomes "/" rather than empty.
  const std::size_t slash = path.rfind('/');
  if (slash != std::string::npos)
    settings_.setLastFolder(path.substr(0, std::max<std::size_t>(slash, 1)));
}

void RecentLogs::remove(const std::string& path) {
  std::vector<std::string> list = paths();
  // Settings are written only when the path was actually in the list.
  if (std::erase(list, path) > 0) settings_.setRecentLogs(list);
}

QString RecentLogs::lastFolder() const {
  return QFile::decodeName(settings_.lastFolder());
}

}  // namespace ormis
