// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <chrono>

#include "ui/window/user_prompt.h"

namespace ormis {

// The two entries of the Open dialog's type list, the first one selected.
QStringList LogFileFilters();

// Qt's file dialog, message box and progress dialog.
class DialogPrompt : public UserPrompt {
 public:
  // Loads shorter than progressDelay finish without a progress dialog ever appearing.
  explicit DialogPrompt(std::chrono::milliseconds progressDelay = std::chrono::milliseconds{500})
      : progressDelay_(progressDelay) {}

  std::optional<QString> askOpenPath(QWidget* parent, const QString& folder) override;
  void showLoadError(QWidget* parent, const QString& message) override;
  std::unique_ptr<LoadProgress> startLoad(QWidget* parent, const QString& path) override;
  std::optional<QString> askRecordNumber(QWidget* parent, int recordCount) override;
  std::optional<QString> askFirstRecord(QWidget* parent, qint64 markedLines) override;
  void showInputError(QWidget* parent, const QString& message) override;
  std::optional<SaveAnswer> askSavePath(QWidget* parent, const QString& title,
                                        const QString& suggested,
                                        const QStringList& filters) override;
  void showSaveError(QWidget* parent, const QString& title, const QString& message) override;
  std::optional<QString> askLimitsPath(QWidget* parent, const QString& current) override;
  void showLimitsError(QWidget* parent, const QString& message) override;

 private:
  std::chrono::milliseconds progressDelay_;
};

}  // namespace ormis
