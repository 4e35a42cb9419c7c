// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <memory>
#include <string>
#include <vector>

namespace ormis {

class ViewerSettings;

// The logs opened lately, newest first, and the folder the Open dialog starts in, kept
// between runs. Paths are the system's bytes, as names need not be UTF-8.
class RecentLogs {
 public:
  static constexpr int kMaxCount = 8;

  explicit RecentLogs(ViewerSettings& settings) : settings_(settings) {}

  std::vector<std::string> paths() const;
  // Puts `path` first, made absolute, and its folder becomes the one the dialog starts in.
  void add(const std::string& path);
  void remove(const std::string& path);
  QString lastFolder() const;

 private:
  ViewerSettings& settings_;
};

}  // namespace ormis
