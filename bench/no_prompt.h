// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <memory>
#include <optional>

#include "ui/window/user_prompt.h"

namespace ormis::bench {

// Dialogs a timed run never opens: every question is cancelled, load errors go to stderr.
class NoProgress : public LoadProgress {
 public:
  // Ignores both counts and answers true on every call.
  bool update(qint64, qint64) override { return true; }
};

// Every ask method returns nullopt, so the window gets no path, record number, save answer or
// limits file. The show methods drop their message, except showLoadError, which prints it.
class NoPrompt : public UserPrompt {
 public:
  std::optional<QString> askOpenPath(QWidget*, const QString&) override { return std::nullopt; }
  std::optional<QString> askRecordNumber(QWidget*, int) override { return std::nullopt; }
  std::optional<QString> askFirstRecord(QWidget*, qint64) override { return std::nullopt; }
  void showInputError(QWidget*, const QString&) override {}
  void showLoadError(QWidget*, const QString& message) override {
    std::fprintf(stderr, "load error: %s\n", qPrintable(message));
  }
  // Each load gets its own NoProgress, handed to the caller to own through the unique_ptr.
  std::unique_ptr<LoadProgress> startLoad(QWidget*, const QString&) override {
    return std::make_unique<NoProgress>();
  }
  std::optional<SaveAnswer> askSavePath(QWidget*, const QString&, const QString&,
                                        const QStringList&) override {
    return std::nullopt;
  }
  void showSaveError(QWidget*, const QString&, const QString&) override {}
  std::optional<QString> askLimitsPath(QWidget*, const QString&) override { return std::nullopt; }
  void showLimitsError(QWidget*, const QString&) override {}
};

}  // namespace ormis::bench
