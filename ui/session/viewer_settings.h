// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QSettings>
#include <string>
#include <vector>

#include "ui/session/saved_view.h"

namespace ormis {

// The viewer's settings, in the user's configuration folder: the one place that knows where
// each of them lives. Paths are the system's bytes, as names need not be UTF-8. Anything
// missing or out of its bounds reads as the default, so a hand-edited or older file opens
// the viewer as designed.
class ViewerSettings {
 public:
  ViewerSettings();

  // The logs opened lately, newest first, and the folder the Open dialog starts in.
  std::vector<std::string> recentLogs() const;
  void setRecentLogs(const std::vector<std::string>& paths);
  QByteArray lastFolder() const;
  void setLastFolder(const std::string& folder);

  // The limits file in use, as an absolute path; empty for none.
  std::string limitsFile() const;
  void setLimitsFile(const std::string& path);
  void clearLimitsFile();

  // The files the viewer wrote, one entry each, oldest first.
  std::vector<QByteArray> writtenFiles() const;
  void setWrittenFiles(const std::vector<QByteArray>& entries);

  // How the user left the window.
  SavedView savedView();
  void setSavedView(const SavedView& view);

  // Forgets them all (tests start from none).
  void clear() { settings_.clear(); }
  // The file itself, as a user editing it by hand sees it (tests).
  QSettings& file() { return settings_; }

 private:
  QSettings settings_;
};

}  // namespace ormis
