// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on a 1280 x 720 screen, what 1920 x 1080 gives at a scale of 1.5: smaller
// than the window was designed for.
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QtTest>

#include "tests/ui/test_main.h"
#include "tests/ui/ui_fixtures.h"
#include "ui/main_window.h"

using namespace ormis;
using namespace ormis::testing;

class SmallScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void windowFitsAndItsContentScrolls();
};

void SmallScreenTest::windowFitsAndItsContentScrolls() {
  FakePrompt prompt;
  MainWindow form(NumberFormat{'.'}, prompt);
  const WindowControls ui(form);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QRect available = form.screen()->availableGeometry();
  QCOMPARE(available, QRect(0, 0, 1280, 720));
  QVERIFY(available.contains(form.frameGeometry()));
  QVERIFY(form.geometry().top() > 0);  // room left for a title bar
  QVERIFY(form.height() < 739 + form.menuBar()->height());

  auto* scroll = Child<QScrollArea>(form, QStringLiteral("Form1Scroll"));
  QVERIFY(scroll->verticalScrollBar()->isVisible());
  QVERIFY(!scroll->horizontalScrollBar()->isVisible());  // the width is there in full
  QCOMPARE(scroll->widget()->size().height(), 739);
  // The navigator is below the fold; scrolling brings it in, at its place.
  const auto navigatorShown = [&] {
    return scroll->viewport()->rect().contains(
        QRect(ui.navigatorBar->mapTo(scroll->viewport(), QPoint(0, 0)), ui.navigatorBar->size()));
  };
  QVERIFY(!navigatorShown());
  scroll->ensureWidgetVisible(ui.navigatorBar);
  QVERIFY(navigatorShown());
  QCOMPARE(ui.navigatorBar->geometry(), QRect(10200 / 15, 10680 / 15, 1215 / 15, 375 / 15));

  // Maximised, it takes the screen's width, and the chart takes what is more than designed.
  form.showMaximized();
  QTRY_VERIFY(form.width() > 1200);
  const int extra = scroll->viewport()->width() - 766;
  QVERIFY(extra > 400);
  QCOMPARE(ui.chartView->width(), 11055 / 15 + extra);
  QVERIFY(scroll->verticalScrollBar()->isVisible());
}

int main(int argc, char* argv[]) {
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("screen.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return 2;
  file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 720,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
  ORMIS_UI_TEST_SETTINGS();
  QApplication app(argc, argv);
  SmallScreenTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "small_screen_test.moc"
