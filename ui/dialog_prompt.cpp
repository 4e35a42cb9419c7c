// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog_prompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <limits>

#include "decoding/record_store.h"

namespace ormis {
namespace {

constexpr int kProgressSteps = 1000;

// QProgressDialog handles events (the Cancel click, repaints of the window behind it) only
// inside setValue, and setValue returns at once for an unchanged value: a load of unknown
// size, or one past the size it started with, would never see Cancel again. Its delayed
// showing hangs on the same call. So this load shows the dialog itself and handles the
// pending events at every update.
class ProgressDialogLoad : public LoadProgress {
 public:
  ProgressDialogLoad(QWidget* parent, const QString& name, std::chrono::milliseconds delay)
      : dialog_(QObject::tr("Loading %1 ...").arg(name), QObject::tr("Cancel"), 0, kProgressSteps,
                parent),
        delay_(delay) {
    dialog_.setWindowTitle(QObject::tr("Open"));
    dialog_.setWindowModality(Qt::WindowModal);
    // Keeps Qt's own timer from showing the dialog: one rule decides, the one in update().
    dialog_.setMinimumDuration(std::numeric_limits<int>::max());
    dialog_.setAutoClose(false);
    dialog_.setAutoReset(false);
    dialog_.setValue(0);
    sinceStart_.start();
  }

  bool update(qint64 bytesRead, qint64 totalBytes) override {
    if (totalBytes > 0 && bytesRead <= totalBytes) {
      dialog_.setRange(0, kProgressSteps);
      dialog_.setValue(static_cast<int>(bytesRead * kProgressSteps / totalBytes));
    } else {
      dialog_.setRange(0, 0);  // size unknown, or no longer true: a busy bar
    }
    if (!dialog_.isVisible() && sinceStart_.elapsed() >= delay_.count()) dialog_.show();
    // Until the dialog blocks the window, a click there could start another load inside
    // this one; the dialog's own input is what Cancel needs.
    QCoreApplication::processEvents(dialog_.isVisible() ? QEventLoop::AllEvents
                                                        : QEventLoop::ExcludeUserInputEvents);
    return !dialog_.wasCanceled();
  }

 private:
  QProgressDialog dialog_;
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
