// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAction>
#include <QByteArray>
#include <QChartView>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <optional>

#include "decoding/channel_table.h"
#include "ui/window/user_prompt.h"

namespace ormis::testing {

// A marked line whose values tell its record number n apart from every other:
// channel 0 is 10 n, 1 is n, 4 is n mod 2 (RAW for odd n), 5 is 100 + n (hex),
// 6 is n + 0.5 (hex, 8.8 fixed point), 17 is n + 0.25 and 18 is 8.
inline QByteArray SysLine(int n, char separator = '.') {
  const QByteArray dec = QByteArray(1, separator);
  QByteArrayList fields;
  fields << QByteArray::number(10 * n) << QByteArray::number(n) << QByteArray::number(2 * n) << "10"
         << QByteArray::number(n % 2)
         << QByteArray::number(100 + n, 16).rightJustified(4, '0').toUpper()
         << QByteArray::number(n * 256 + 128, 16).rightJustified(4, '0').toUpper();
  for (int i = 7; i <= 16; ++i) fields << (i % 2 ? "0010" : "0100");
  fields << QByteArray::number(n) + dec + "25"
         << "8";
  for (int i = 19; i <= 28; ++i) fields << QByteArray::number(i);
  return "GS1 RX SYS " + fields.join(' ');
}

// A marked line whose 17 decimal fields all carry a fraction, written with `separator`.
inline QByteArray DecimalLine(char separator) {
  QByteArrayList fields;
  for (int i = 0; i < 29; ++i) {
    fields << (i >= 5 && i <= 16 ? QByteArray("0010") : QByteArray::number(i) + separator + "5");
  }
  return "SYS " + fields.join(' ');
}

// A capture of `count` frames numbered from `first`, with a line of chatter before each.
inline QByteArray Capture(int count, int first = 1, char separator = '.') {
  QByteArray bytes;
  for (int n = first; n < first + count; ++n) {
    bytes += "GS1 AOS ORMIS-4 el 12.5\r\n";
    bytes += SysLine(n, separator) + "\r\n";
  }
  return bytes;
}

inline QString WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return QString();
  file.write(bytes);
  return path;
}

inline QByteArray ReadFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Makes a folder the current directory for the scope, as the paste box's files go there.
class CurrentDirScope {
 public:
  explicit CurrentDirScope(const QString& path) : previous_(QDir::currentPath()) {
    QDir::setCurrent(path);
  }
  ~CurrentDirScope() { QDir::setCurrent(previous_); }
  CurrentDirScope(const CurrentDirScope&) = delete;
  CurrentDirScope& operator=(const CurrentDirScope&) = delete;

 private:
  QString previous_;
};

// The child of `window` with this object name; a missing one ends the test run, since every
// check after it would only repeat the failure.
template <class T>
T* Child(const QObject& window, const QString& name) {
  T* child = window.findChild<T*>(name);
  if (!child) qFatal("no %s named %s", T::staticMetaObject.className(), qPrintable(name));
  return child;
}

// MainWindow's controls, found by their control names.
struct WindowControls {
  explicit WindowControls(const QObject& form)
      : fileMenu(Child<QMenu>(form, QStringLiteral("MnuFile"))),
        openAction(Child<QAction>(form, QStringLiteral("MenuFileOpen"))),
        exitAction(Child<QAction>(form, QStringLiteral("MenuFileExit"))),
        infoAction(Child<QAction>(form, QStringLiteral("MnuInfo"))),
        pasteBox(Child<QPlainTextEdit>(form, QStringLiteral("Text3"))),
        clearButton(Child<QPushButton>(form, QStringLiteral("Command1"))),
        sysLineBox(Child<QLineEdit>(form, QStringLiteral("Text6"))),
        statusFrame(Child<QGroupBox>(form, QStringLiteral("Frame2"))),
        elapsedBox(Child<QLineEdit>(form, QStringLiteral("Text4"))),
        countLabel(Child<QLabel>(form, QStringLiteral("Label4"))),
        noticeStrip(Child<QLabel>(form, QStringLiteral("Notice"))),
        memsFrame(Child<QGroupBox>(form, QStringLiteral("Frame3"))),
        graphFrame(Child<QGroupBox>(form, QStringLiteral("Frame1"))),
        chartView(Child<QChartView>(form, QStringLiteral("MSChart1"))),
        pathStrip(Child<QLineEdit>(form, QStringLiteral("Text7"))),
        positionBox(Child<QLineEdit>(form, QStringLiteral("Text2"))),
        navigatorBar(Child<QScrollBar>(form, QStringLiteral("HScroll1"))) {
    for (int i = 0; i < CHANNEL_COUNT; ++i) {
      const auto at = static_cast<std::size_t>(i);
      const QString suffix = QStringLiteral("_%1").arg(i);
      channelRadios[at] = Child<QRadioButton>(form, QStringLiteral("Option1") + suffix);
      nameLabels[at] = Child<QLabel>(form, QStringLiteral("Label1") + suffix);
      valueBoxes[at] = Child<QLineEdit>(form, QStringLiteral("Text1") + suffix);
      unitLabels[at] = Child<QLabel>(form, QStringLiteral("Label2") + suffix);
    }
  }

  QMenu* fileMenu;
  QAction* openAction;
  QAction* exitAction;
  QAction* infoAction;
  QPlainTextEdit* pasteBox;
  QPushButton* clearButton;
  QLineEdit* sysLineBox;
  QGroupBox* statusFrame;
  QLineEdit* elapsedBox;
  QLabel* countLabel;
  QLabel* noticeStrip;
  QGroupBox* memsFrame;
  QGroupBox* graphFrame;
  QChartView* chartView;
  QLineEdit* pathStrip;
  QLineEdit* positionBox;
  QScrollBar* navigatorBar;
  std::array<QRadioButton*, CHANNEL_COUNT> channelRadios{};
  std::array<QLabel*, CHANNEL_COUNT> nameLabels{};
  std::array<QLineEdit*, CHANNEL_COUNT> valueBoxes{};
  std::array<QLabel*, CHANNEL_COUNT> unitLabels{};
};

// Canned answers in place of the dialogs; records what would have been shown.
class FakePrompt : public UserPrompt {
 public:
  std::optional<QString> openAnswer;
  QStringList openFolders;  // where each Open dialog started
  std::optional<QString> recordAnswer;
  std::optional<QString> firstRecordAnswer;
  QStringList inputErrors;
  QStringList loadErrors;
  std::optional<QString> limitsAnswer;
  QStringList limitsErrors;
  int cancelAtUpdate = -1;  // the progress update that reports a cancel; -1 never
  int progressUpdates = 0;

  std::optional<QString> askOpenPath(QWidget*, const QString& folder) override {
    openFolders << folder;
    return openAnswer;
  }
  std::optional<QString> askRecordNumber(QWidget*, int) override { return recordAnswer; }
  std::optional<QString> askFirstRecord(QWidget*, qint64) override { return firstRecordAnswer; }
  void showInputError(QWidget*, const QString& message) override { inputErrors << message; }
  void showLoadError(QWidget*, const QString& message) override { loadErrors << message; }
  // The Save dialog's answer, and what each dialog offered.
  std::optional<SaveAnswer> saveAnswer;
  QStringList saveSuggestions;
  QStringList saveErrors;
  std::optional<SaveAnswer> askSavePath(QWidget*, const QString&, const QString& suggested,
                                        const QStringList&) override {
    saveSuggestions << suggested;
    return saveAnswer;
  }
  void showSaveError(QWidget*, const QString&, const QString& message) override {
    saveErrors << message;
  }

  std::optional<QString> askLimitsPath(QWidget*, const QString&) override { return limitsAnswer; }
  void showLimitsError(QWidget*, const QString& message) override { limitsErrors << message; }
  std::unique_ptr<LoadProgress> startLoad(QWidget*, const QString&) override {
    return std::make_unique<Progress>(*this);
  }

 private:
  class Progress : public LoadProgress {
   public:
    explicit Progress(FakePrompt& owner) : owner_(owner) {}
    bool update(qint64, qint64) override {
      ++owner_.progressUpdates;
      return owner_.progressUpdates != owner_.cancelAtUpdate;
    }

   private:
    FakePrompt& owner_;
  };
};

}  // namespace ormis::testing
