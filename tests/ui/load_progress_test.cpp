// SPDX-License-Identifier: GPL-3.0-or-later
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QtTest>
#include <chrono>

#include "tests/ui/test_main.h"
#include "tests/ui/test_waits.h"
#include "ui/window/dialog_prompt.h"

using namespace ormis;

class LoadProgressTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void cancelIsSeenWhateverTheSize_data();
  void cancelIsSeenWhateverTheSize();
  void dialogWaitsForItsDelay();
};

void LoadProgressTest::cancelIsSeenWhateverTheSize_data() {
  QTest::addColumn<qint64>("totalBytes");
  QTest::addColumn<QList<qint64>>("reads");
  QTest::addColumn<int>("barMaximum");  // 0 is Qt's busy bar
  QTest::addColumn<int>("barValue");    // after the second read

  QTest::addRow("size known") << qint64{4000} << QList<qint64>{1000, 2000, 3000} << 1000 << 500;
  QTest::addRow("size unknown") << qint64{-1} << QList<qint64>{1000, 2000, 3000} << 0 << 0;
  QTest::addRow("size exceeded") << qint64{2000} << QList<qint64>{1000, 3000, 4000} << 0 << 0;
  QTest::addRow("stuck at the end")
      << qint64{2000} << QList<qint64>{2000, 2000, 2000} << 1000 << 1000;
}

// The user's Cancel click arrives as an event; the load must hear of it at once, and see it
// at its next update even when the bar has nothing new to show.
void LoadProgressTest::cancelIsSeenWhateverTheSize() {
  QFETCH(qint64, totalBytes);
  QFETCH(QList<qint64>, reads);
  QFETCH(int, barMaximum);
  QFETCH(int, barValue);

  QWidget window;
  window.show();
  DialogPrompt prompt(std::chrono::milliseconds{0});
  const std::unique_ptr<LoadProgress> progress = prompt.startLoad(&window, "/logs/pass.txt");
  QVERIFY(progress->update(reads.at(0), totalBytes));
  QVERIFY(progress->update(reads.at(1), totalBytes));

  auto* dialog = window.findChild<QProgressDialog*>();
  QVERIFY(dialog);
  QVERIFY(dialog->isVisible());
  QCOMPARE(dialog->labelText(), QStringLiteral("Loading pass.txt ..."));
  const auto* bar = dialog->findChild<QProgressBar*>();
  QCOMPARE(bar->maximum(), barMaximum);
  if (barMaximum > 0) QCOMPARE(bar->value(), barValue);
  auto* cancel = dialog->findChild<QPushButton*>();
  QVERIFY(cancel);
  bool cancelled = false;
  progress->setCancelAction([&] { cancelled = true; });
  QMetaObject::invokeMethod(cancel, &QPushButton::click, Qt::QueuedConnection);

  // The click reaches the load through the event loop, before any further piece is read.
  QTRY_VERIFY_WITH_TIMEOUT(cancelled, testing::kConditionWaitMs);
  QVERIFY(!progress->update(reads.at(2), totalBytes));
}

void LoadProgressTest::dialogWaitsForItsDelay() {
  QWidget window;
  window.show();
  DialogPrompt prompt(std::chrono::hours{1});
  const std::unique_ptr<LoadProgress> progress = prompt.startLoad(&window, "pass.txt");
  for (qint64 read = 0; read <= 4000; read += 1000) QVERIFY(progress->update(read, -1));
  auto* dialog = window.findChild<QProgressDialog*>();
  QVERIFY(dialog);
  QVERIFY(!dialog->isVisible());
}

ORMIS_UI_TEST_MAIN(LoadProgressTest)
#include "load_progress_test.moc"
