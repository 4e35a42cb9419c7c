#pragma once

#include <QStringList>

#include "ui/user_prompt.h"

namespace ormis {

// The two entries of the Open dialog's type list, the first one selected.
QStringList LogFileFilters();

// Qt's file dialog, message box and progress dialog.
class DialogPrompt : public UserPrompt {
 public:
  std::optional<QString> askOpenPath(QWidget* parent) override;
  void showLoadError(QWidget* parent, const QString& message) override;
  std::unique_ptr<LoadProgress> startLoad(QWidget* parent, const QString& path) override;
};

}  // namespace ormis
