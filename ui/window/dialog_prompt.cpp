// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/dialog_prompt.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QProgressDialog>
#include <limits>

#include "decoding/record_store.h"

namespace ormis {
namespace {

constexpr int kProgressSteps = 1000;

// The load runs on a worker and the event loop goes on, so Cancel is a click like any other.
// The dialog's own setValue would run the event loop inside the update when the dialog is
// modal, and its delayed showing hangs on that call: the bar is set directly, and the one
// rule for showing the dialog is the one in update().
class ProgressDialogLoad : public LoadProgress {
 public:
  ProgressDialogLoad(QWidget* parent, const QString& name, std::chrono::milliseconds delay)
      : dialog_(QObject::tr("Loading %1 ...").arg(name), QObject::tr("Cancel"), 0, kProgressSteps,
                parent),
        bar_(new QProgressBar(&dialog_)),
        delay_(delay) {
    dialog_.setWindowTitle(QObject::tr("Open"));
    dialog_.setWindowModality(Qt::WindowModal);
    dialog_.setMinimumDuration(std::numeric_limits<int>::max());
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setBar(bar_);
    bar_->setRange(0, kProgressSteps);
    bar_->setValue(0);
    sinceStart_.start();
  }

  bool update(qint64 bytesRead, qint64 totalBytes) override {
    if (totalBytes > 0 && bytesRead <= totalBytes) {
      bar_->setRange(0, kProgressSteps);
      bar_->setValue(static_cast<int>(bytesRead * kProgressSteps / totalBytes));
    } else {
      bar_->setRange(0, 0);  // size unknown, or no longer true: a busy bar
    }
    if (!dialog_.isVisible() && sinceStart_.elapsed() >= delay_.count()) dialog_.show();
    return !dialog_.wasCanceled();
  }

  void setCancelAction(std::function<void()> cancel) override {
    QObject::connect(&dialog_, &QProgressDialog::canceled, &dialog_, std::move(cancel));
  }

 private:
  QProgressDialog dialog_;
  QProgressBar* bar_;  // the dialog's
  std::chrono::milliseconds delay_;
  QElapsedTimer sinceStart_;
};

}  // namespace

QStringList LogFileFilters() {
  return {QStringLiteral("Log Files (Text Files (*.txt)"), QStringLiteral("All Files (*.*)")};
}

std::optional<QString> DialogPrompt::askOpenPath(QWidget* parent, const QString& folder) {
  const QStringList filters = LogFileFilters();
  QString selected = filters.first();
  const QString path = QFileDialog::getOpenFileName(parent, QObject::tr("Open"), folder,
                                                    filters.join(QStringLiteral(";;")), &selected);
  if (path.isEmpty()) return std::nullopt;
  return path;
}

void DialogPrompt::showLoadError(QWidget* parent, const QString& message) {
  QMessageBox::warning(parent, QObject::tr("Open"), message);
}

std::optional<QString> DialogPrompt::askRecordNumber(QWidget* parent, int recordCount) {
  bool ok = false;
  // Text rather than a spin box, so that a number out of range is told, not silently clamped.
  const QString text = QInputDialog::getText(parent, QObject::tr("Go to record"),
                                             QObject::tr("Record (1 to %1):").arg(recordCount),
                                             QLineEdit::Normal, QString(), &ok);
  if (!ok) return std::nullopt;
  return text;
}

std::optional<QString> DialogPrompt::askFirstRecord(QWidget* parent, qint64 markedLines) {
  bool ok = false;
  const QString text = QInputDialog::getText(
      parent, QObject::tr("Records"),
      QObject::tr("Show %1 records from record (1 to %2):").arg(MAX_RECORDS).arg(markedLines),
      QLineEdit::Normal, QString(), &ok);
  if (!ok) return std::nullopt;
  return text;
}

void DialogPrompt::showInputError(QWidget* parent, const QString& message) {
  QMessageBox::information(parent, QObject::tr("Go to record"), message);
}

std::optional<UserPrompt::SaveAnswer> DialogPrompt::askSavePath(QWidget* parent,
                                                                const QString& title,
                                                                const QString& suggested,
                                                                const QStringList& filters) {
  QString selected = filters.value(0);
  const QString path = QFileDialog::getSaveFileName(parent, title, suggested,
                                                    filters.join(QStringLiteral(";;")), &selected);
  if (path.isEmpty()) return std::nullopt;
  return SaveAnswer{path, selected};
}

void DialogPrompt::showSaveError(QWidget* parent, const QString& title, const QString& message) {
  QMessageBox::warning(parent, title, message);
}

std::optional<QString> DialogPrompt::askLimitsPath(QWidget* parent, const QString& current) {
  const QString path =
      QFileDialog::getOpenFileName(parent, QObject::tr("Load limits"), current,
                                   QObject::tr("Limits Files (*.limits *.ini);;All Files (*)"));
  if (path.isEmpty()) return std::nullopt;
  return path;
}

void DialogPrompt::showLimitsError(QWidget* parent, const QString& message) {
  QMessageBox::warning(parent, QObject::tr("Load limits"), message);
}

std::unique_ptr<LoadProgress> DialogPrompt::startLoad(QWidget* parent, const QString& path) {
  return std::make_unique<ProgressDialogLoad>(parent, QFileInfo(path).fileName(), progressDelay_);
}

}  // namespace ormis
