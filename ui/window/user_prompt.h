// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class QWidget;

namespace ormis {

// Shown while a log file loads; told of every piece the load has read.
class LoadProgress {
 public:
  virtual ~LoadProgress() = default;
  // False once the user has cancelled the load. totalBytes is -1 when the size is unknown.
  virtual bool update(qint64 bytesRead, qint64 totalBytes) = 0;
  // What a cancel does at once, without waiting for the next piece.
  virtual void setCancelAction(std::function<void()> cancel) { (void)cancel; }
};

// Everything the main window asks of the user or shows in a box of its own. The program
// uses dialogs; tests answer with canned replies and record what would have been shown.
class UserPrompt {
 public:
  virtual ~UserPrompt() = default;
  // The log file to open, from a dialog that starts in `folder`; nothing when cancelled.
  virtual std::optional<QString> askOpenPath(QWidget* parent, const QString& folder) = 0;
  virtual void showLoadError(QWidget* parent, const QString& message) = 0;
  virtual std::unique_ptr<LoadProgress> startLoad(QWidget* parent, const QString& path) = 0;
  // The record to go to, as the user typed it; nothing when cancelled.
  virtual std::optional<QString> askRecordNumber(QWidget* parent, int recordCount) = 0;
  // The first record of the range to show, as the user typed it; nothing when cancelled.
  virtual std::optional<QString> askFirstRecord(QWidget* parent, qint64 markedLines) = 0;
  // What was wrong with what the user typed.
  virtual void showInputError(QWidget* parent, const QString& message) = 0;

  // Where to write a file, from a Save dialog titled `title` that proposes `suggested` and
  // offers `filters` ("PNG image (*.png)", ...); nothing when cancelled. `filter` is the one
  // chosen, so a name typed without a suffix still says which kind is wanted.
  struct SaveAnswer {
    QString path;
    QString filter;
  };
  virtual std::optional<SaveAnswer> askSavePath(QWidget* parent, const QString& title,
                                                const QString& suggested,
                                                const QStringList& filters) = 0;
  // A save that did not happen, and why.
  virtual void showSaveError(QWidget* parent, const QString& title, const QString& message) = 0;
  // The limits file to load, from a dialog that starts at `current` (empty: none chosen
  // yet); nothing when cancelled.
  virtual std::optional<QString> askLimitsPath(QWidget* parent, const QString& current) = 0;
  // Why a limits file was not taken.
  virtual void showLimitsError(QWidget* parent, const QString& message) = 0;
};

}  // namespace ormis
