#include "ui/dialog_prompt.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QProgressDialog>
#include <algorithm>

namespace ormis {
namespace {

// Loads shorter than this finish without a progress dialog ever appearing.
constexpr int kProgressDelayMs = 500;
constexpr int kProgressSteps = 1000;

class ProgressDialogLoad : public LoadProgress {
 public:
  ProgressDialogLoad(QWidget* parent, const QString& path)
      : dialog_(QObject::tr("Loading %1 ...").arg(QFileInfo(path).fileName()),
                QObject::tr("Cancel"), 0, kProgressSteps, parent) {
    dialog_.setWindowTitle(QObject::tr("Open"));
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(kProgressDelayMs);
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setValue(0);
  }

  bool update(qint64 bytesRead, qint64 totalBytes) override {
    if (totalBytes > 0) {
      dialog_.setValue(
          static_cast<int>(std::min<qint64>(bytesRead, totalBytes) * kProgressSteps / totalBytes));
    } else {
      dialog_.setRange(0, 0);  // size unknown: a busy bar
      dialog_.setValue(0);
    }
    // A window-modal progress dialog handles the Cancel click inside setValue.
    return !dialog_.wasCanceled();
  }

 private:
  QProgressDialog dialog_;
};

}  // namespace

QStringList LogFileFilters() {
  return {QStringLiteral("Log Files (Text Files (*.txt)"), QStringLiteral("All Files (*.*)")};
}

std::optional<QString> DialogPrompt::askOpenPath(QWidget* parent) {
  const QStringList filters = LogFileFilters();
  QString selected = filters.first();
  const QString path = QFileDialog::getOpenFileName(parent, QObject::tr("Open"), QString(),
                                                    filters.join(QStringLiteral(";;")), &selected);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

void DialogPrompt::showLoadError(QWidget* parent, const QString& message) {
  QMessageBox::warning(parent, QObject::tr("Open"), message);
}

std::unique_ptr<LoadProgress> DialogPrompt::startLoad(QWidget* parent, const QString& path) {
  return std::make_unique<ProgressDialogLoad>(parent, path);
}

}  // namespace ormis
