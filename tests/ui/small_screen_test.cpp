// SPDX-License-Identifier: GPL-3.0-or-later
// The main window on screens smaller than it was designed for: 1280 x 720, what 1920 x 1080
// gives at a scale of 1.5, then 1366 x 768 and 960 x 540 (1920 x 1080 at a scale of 2).
#include <QApplication>
#include <QFile>
#include <QGroupBox>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTemporaryDir>
#include <QtTest>
#include <utility>

#include "tests/ui/test_main.h"
#include "tests/ui/test_waits.h"
#include "tests/ui/ui_fixtures.h"
#include "ui/window/main_window.h"

using namespace ormis;
using namespace ormis::testing;

class SmallScreenTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void aShortScreenShortensTheChartAndShowsEverything();
  void everyBoxIsReachableAndNoneOverlaps_data();
  void everyBoxIsReachableAndNoneOverlaps();
};

namespace {

// The control lies wholly within what the scroll area shows now, without scrolling to it.
bool Shown(const QScrollArea* scroll, const QWidget* control) {
  return scroll->viewport()->rect().contains(
      QRect(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size()));
}

// The chart area gives up at most this much (2250 of its 3375 twips stay).
constexpr int kChartGivesUp = (3375 - 2250) / 15;

}  // namespace

void SmallScreenTest::aShortScreenShortensTheChartAndShowsEverything() {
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

  // The chart is shorter by what the screen lacks, and nothing needs scrolling.
  auto* scroll = Child<QScrollArea>(form, QStringLiteral("Form1Scroll"));
  QVERIFY(!scroll->verticalScrollBar()->isVisible());
  QVERIFY(!scroll->horizontalScrollBar()->isVisible());
  const int shorter = 739 - scroll->widget()->height();
  QVERIFY(shorter > 0 && shorter <= kChartGivesUp);
  QCOMPARE(ui.chartView->height(), 3375 / 15 - shorter);
  for (QWidget* control : QList<QWidget*>{ui.navigatorBar, ui.positionBox, ui.pathStrip,
                                          ui.chartView, ui.pasteBox, ui.valueBoxes[28]}) {
    QVERIFY2(Shown(scroll, control), qPrintable(control->objectName()));
  }
  // The window keeps room for a scroll bar it may need; the content spreads into it.
  const int wider = scroll->widget()->width() - 766;
  QVERIFY(wider >= 0 && wider <= form.style()->pixelMetric(QStyle::PM_ScrollBarExtent));
  QCOMPARE(ui.navigatorBar->geometry(),
           QRect(10200 / 15, 10680 / 15, 1215 / 15, 375 / 15).translated(wider, -shorter));

  // Maximised, it takes the screen's width, and the chart takes what is more than designed.
  form.showMaximized();
  QTRY_VERIFY_WITH_TIMEOUT(form.width() > 1200, kConditionWaitMs);
  const int extra = scroll->viewport()->width() - 766;
  QVERIFY(extra > 400);
  QCOMPARE(ui.chartView->width(), 11055 / 15 + extra);
  QVERIFY(!scroll->verticalScrollBar()->isVisible());
  QVERIFY(Shown(scroll, ui.navigatorBar));
  // The channel frames take the width too, their columns spread, and no box comes over
  // another more than at the designed size.
  QCOMPARE(ui.statusFrame->width(), 11295 / 15 + extra);
  QCOMPARE(ui.memsFrame->width(), 11295 / 15 + extra);
  QVERIFY(ui.valueBoxes[6]->x() > 9840 / 15 + extra / 2);
  FakePrompt designedPrompt;
  MainWindow designed(NumberFormat{'.'}, designedPrompt);
  const WindowControls designedUi(designed);
  for (const auto& [frame, designedFrame] : {std::pair{ui.statusFrame, designedUi.statusFrame},
                                             std::pair{ui.memsFrame, designedUi.memsFrame}}) {
    const QList<QWidget*> boxes = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    const QList<QWidget*> designedBoxes =
        designedFrame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    QCOMPARE(boxes.size(), designedBoxes.size());
    const auto overlap = [](const QWidget* a, const QWidget* b) {
      const QRect both = a->geometry().intersected(b->geometry());
      return both.isEmpty() ? 0 : both.width() * both.height();
    };
    for (qsizetype i = 0; i < boxes.size(); ++i) {
      QVERIFY2(frame->rect().contains(boxes[i]->geometry()), qPrintable(boxes[i]->objectName()));
      for (qsizetype j = i + 1; j < boxes.size(); ++j) {
        QVERIFY2(overlap(boxes[i], boxes[j]) <= overlap(designedBoxes[i], designedBoxes[j]),
                 qPrintable(boxes[i]->objectName() + QLatin1Char(' ') + boxes[j]->objectName()));
      }
    }
  }
}

void SmallScreenTest::everyBoxIsReachableAndNoneOverlaps_data() {
  QTest::addColumn<QString>("screen");
  QTest::addColumn<bool>("fits");
  QTest::addRow("1280 x 720") << QStringLiteral("small") << true;
  QTest::addRow("1366 x 768") << QStringLiteral("laptop") << true;
  // The chart cannot give up the 200 pixels missing here: the rest scrolls.
  QTest::addRow("960 x 540") << QStringLiteral("doubled") << false;
}

void SmallScreenTest::everyBoxIsReachableAndNoneOverlaps() {
  QFETCH(QString, screen);
  QFETCH(bool, fits);
  QScreen* target = nullptr;
  for (QScreen* each : QGuiApplication::screens()) {
    if (each->name() == screen) target = each;
  }
  QVERIFY(target);
  FakePrompt prompt;
  MainWindow form(NumberFormat{'.'}, prompt);
  const WindowControls ui(form);
  form.setScreen(target);
  form.move(target->availableGeometry().topLeft());
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QVERIFY(target->availableGeometry().contains(form.frameGeometry()));

  auto* scroll = Child<QScrollArea>(form, QStringLiteral("Form1Scroll"));
  QVERIFY(!scroll->horizontalScrollBar()->isVisible());
  QCOMPARE(scroll->verticalScrollBar()->isVisible(), !fits);
  const int shorter = 739 - scroll->widget()->height();
  QVERIFY(shorter >= 0);
  if (!fits) QCOMPARE(shorter, kChartGivesUp);
  // Whatever is below the fold comes into view when scrolled to.
  for (QWidget* control :
       QList<QWidget*>{ui.navigatorBar, ui.positionBox, ui.chartView, ui.pasteBox}) {
    if (fits) QVERIFY2(Shown(scroll, control), qPrintable(control->objectName()));
    scroll->ensureWidgetVisible(control);
    QVERIFY2(Shown(scroll, control), qPrintable(control->objectName()));
  }

  // Without the room kept for a scroll bar, the width is the designed one.
  if (fits) {
    form.resize(form.width() - (scroll->widget()->width() - 766), form.height());
    QTRY_COMPARE_WITH_TIMEOUT(scroll->widget()->width(), 766, kConditionWaitMs);
    QCOMPARE(739 - scroll->widget()->height(), shorter);
  }

  // Every box above the chart stands where it stands in a window at the designed size, so none
  // comes over another more than the design lays them (its rows of radios touch by a pixel).
  // The chart's frame is shorter, and the navigator's row moves up by as much.
  FakePrompt designedPrompt;
  MainWindow designed(NumberFormat{'.'}, designedPrompt);
  const QList<QWidget*> boxes = scroll->widget()->findChildren<QWidget*>();
  const QList<QWidget*> designedBoxes = Child<QScrollArea>(designed, QStringLiteral("Form1Scroll"))
                                            ->widget()
                                            ->findChildren<QWidget*>();
  QCOMPARE(boxes.size(), designedBoxes.size());
  const QSet<QString> shortened{QStringLiteral("Frame1"), QStringLiteral("MSChart1")};
  const QSet<QString> movedUp{QStringLiteral("Text7"), QStringLiteral("Text2"),
                              QStringLiteral("HScroll1")};
  int named = 0;
  for (qsizetype i = 0; i < boxes.size(); ++i) {
    const QString name = boxes[i]->objectName();
    // The charts' own parts follow their chart.
    if (name.isEmpty() || name.startsWith(QLatin1String("qt_")) ||
        (ui.graphFrame->isAncestorOf(boxes[i]) && boxes[i] != ui.chartView))
      continue;
    ++named;
    QCOMPARE(name, designedBoxes[i]->objectName());
    QRect expected = designedBoxes[i]->geometry();
    if (shortened.contains(name)) expected.adjust(0, 0, 0, -shorter);
    if (movedUp.contains(name)) expected.translate(0, -shorter);
    QVERIFY2(boxes[i]->geometry() == expected, qPrintable(name));
  }
  QVERIFY(named > 4 * CHANNEL_COUNT);
  QVERIFY(ui.graphFrame->geometry().bottom() < ui.navigatorBar->y());
  QVERIFY(ui.graphFrame->geometry().bottom() < ui.positionBox->y());
  QVERIFY(ui.navigatorBar->geometry().bottom() < scroll->widget()->height());
}

int main(int argc, char* argv[]) {
  QTemporaryDir dir;
  const QString config = dir.filePath(QStringLiteral("screen.json"));
  QFile file(config);
  if (!file.open(QIODevice::WriteOnly)) return 2;
  file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1280, "height": 720,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                {"name": "laptop", "x": 1280, "y": 0, "width": 1366, "height": 768,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
                {"name": "doubled", "x": 2646, "y": 0, "width": 960, "height": 540,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
  ORMIS_UI_TEST_SETTINGS();
  QApplication app(argc, argv);
  SmallScreenTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "small_screen_test.moc"
