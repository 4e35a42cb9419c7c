// SPDX-License-Identifier: GPL-3.0-or-later
// The window as the user left it, at the next start: the chart's channels, its X axis, the
// range of a long capture and the window's place.
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QRadioButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

#include "tests/ui/main_window_fixtures.h"
#include "tests/ui/test_main.h"
#include "tests/ui/test_waits.h"
#include "tests/ui/ui_fixtures.h"
#include "tests/ui/window_bench.h"
#include "ui/chart/qt_chart_surface.h"
#include "ui/session/saved_view.h"
#include "ui/session/viewer_settings.h"
#include "ui/window/main_window.h"
#include "ui/window/record_navigator.h"
#include "ui/window/widget_look.h"

using namespace ormis;
using namespace ormis::testing;

namespace {

// Matches the single 1600 x 1000 screen that main writes for the offscreen platform; the geometry
// tests compare against it.
const QRect kScreen(0, 0, 1600, 1000);

// One run of the viewer: a window started as the program starts it, in the folder of the
// logs. The settings live as long as the test, across runs.
// A window opened without a saved view, as designed.
struct DesignedWindow {
  FakePrompt prompt;
  MainWindow form{NumberFormat{'.'}, prompt};
  // This window is shown without restoreSavedView, so its geometry and plotted channels are the
  // reference for a window with no usable saved view.
  DesignedWindow() {
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) qFatal("the window never showed");
  }
};

struct Run {
  FakePrompt prompt;
  std::unique_ptr<MainWindow> form;

  // The saved view is restored before the first show and the start request is opened only after
  // the window is exposed. Geometry can therefore be compared right after construction, before any
  // log is opened.
  explicit Run(const StartRequest& start = {}) {
    form = std::make_unique<MainWindow>(NumberFormat{'.'}, prompt);
    form->restoreSavedView();
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) qFatal("the window never showed");
    form->openAtStart(start);
    WaitForLoad(*form);
    // Queued events left after the load are delivered before the test reads the window.
    QCoreApplication::processEvents();
  }
  WindowControls ui() const { return WindowControls(*form); }
  QAction* action(const char* name) const { return Child<QAction>(*form, QLatin1String(name)); }
  // The fake Open dialog answers with the path, so triggering the menu action loads that file
  // exactly as a user's choice would.
  void open(const QString& path) {
    prompt.openAnswer = path;
    action("MenuFileOpen")->trigger();
    WaitForLoad(*form);
  }
  // The click lands 4 pixels in from the widget's left edge, at half its height. With Control held
  // it adds a channel to those already plotted, as the three-channel compare in
  // viewComesBackAtTheNextStart shows.
  void ctrlClick(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, Qt::ControlModifier, QPoint(4, widget->height() / 2));
  }
  // Closed as the user closes it, with the close box.
  void close() { QVERIFY(form->close()); }
};

// `count` frames, each line stamped with the time it was captured.
QByteArray StampedCapture(int count) {
  // Minutes are n / 60 % 60 and seconds n % 60, with the hour fixed, so frame 75 reads 10:01:15Z.
  // These stamps give the capture-time axis something to plot.
  QByteArray bytes;
  for (int n = 1; n <= count; ++n) {
    bytes += QStringLiteral("2026-12-01T10:%1:%2Z ")
                 .arg(n / 60 % 60, 2, 10, QLatin1Char('0'))
                 .arg(n % 60, 2, 10, QLatin1Char('0'))
                 .toLatin1();
    bytes += SysLine(n) + "\r\n";
  }
  return bytes;
}

std::string Bytes(const QString& path) {
  // Encodes the path in the platform's file-name encoding, since the start request holds it as
  // std::string.
  return QFile::encodeName(path).toStdString();
}

}  // namespace

class SavedViewTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init();
  void viewComesBackAtTheNextStart();
  void captureAxisFallsBackWhereTheLogHasNoTimes();
  void startRequestWinsOverTheSavedView();
  void savedGeometryOffTheScreenComesBackOntoIt_data();
  void savedGeometryOffTheScreenComesBackOntoIt();
  void maximisedWindowOpensMaximised();
  void keepOnScreenMovesAndShrinksOnlyWhatItMust_data();
  void keepOnScreenMovesAndShrinksOnlyWhatItMust();
  void damagedSettingsOpenTheDesignedView();
  void aWindowBesideTheMainOneStaysOnItsScreen_data();
  void aWindowBesideTheMainOneStaysOnItsScreen();
  void aGeometryThatMakesNoSenseIsIgnored_data();
  void aGeometryThatMakesNoSenseIsIgnored();

 private:
  // A new folder is made for each test and becomes the current directory.
  std::unique_ptr<QTemporaryDir> dir_;
  QString path(const QString& name) const { return dir_->filePath(name); }
};

void SavedViewTest::init() {
  // Each test starts without a view left by an earlier one.
  ViewerSettings().clear();
  dir_ = std::make_unique<QTemporaryDir>();
  QDir::setCurrent(dir_->path());
}

void SavedViewTest::viewComesBackAtTheNextStart() {
  const QString log = WriteFile(path(QStringLiteral("long.txt")), StampedCapture(1500));
  const QRect placed(120, 90, 900, 820);
  {
    // The run lives only in this block, so its window is closed and destroyed before the next
    // start.
    Run first;
    first.open(log);
    first.action("MenuViewRecordsLast")->trigger();
    WaitForLoad(*first.form);
    // Showing the last records of 1500 starts the shown range at 501, which is 1000 records.
    QCOMPARE(first.form->session().shownFirst(), 501);
    const WindowControls ui = first.ui();
    // A plain click makes channel 6 the only one; the control-clicks then add 8 and 20.
    QTest::mouseClick(ui.channelRadios[6], Qt::LeftButton);
    first.ctrlClick(ui.channelRadios[8]);
    first.ctrlClick(ui.channelRadios[20]);
    QCOMPARE(first.form->chartPane().plotted(), (std::vector<int>{6, 8, 20}));
    first.action("MenuViewXAxisTime")->trigger();
    first.form->setGeometry(placed);
    // The window system applies a new geometry asynchronously, so the check waits for it.
    QTRY_COMPARE_WITH_TIMEOUT(first.form->geometry(), placed, kConditionWaitMs);
    first.close();
  }

  // Before any log: the window and the menus already as they were left.
  Run second;
  QCOMPARE(second.form->geometry(), placed);
  QVERIFY(second.action("MenuViewRecordsLast")->isChecked());
  QVERIFY(second.action("MenuViewXAxisTime")->isChecked());
  // The chart comes back with the first log loaded, in its range and on its axis.
  second.open(log);
  const WindowControls ui = second.ui();
  QCOMPARE(second.form->session().shownFirst(), 501);
  QCOMPARE(second.form->chartPane().plotted(), (std::vector<int>{6, 8, 20}));
  // Only the plainly clicked channel keeps its radio checked and its value box highlighted.
  QCOMPARE(CheckedRadios(ui), QList<int>{6});
  QVERIFY(ui.valueBoxes[6]->property("highlighted").toBool());
  QCOMPARE(second.form->chartPane().surface().xMode(), ChartXMode::CaptureTime);
  QCOMPARE(second.form->chartPane().surface().seriesCount(), 3);

  // Only the first load takes it: the next one starts on channel 0 as ever.
  second.open(WriteFile(path(QStringLiteral("short.txt")), Capture(12)));
  QCOMPARE(second.form->chartPane().plotted(), (std::vector<int>{0}));
}

// The saved axis is capture time, but the plain Capture lines carry no stamps. The second run
// falls back to the record axis and checks that menu item without raising an input error.
void SavedViewTest::captureAxisFallsBackWhereTheLogHasNoTimes() {
  {
    Run first;
    first.open(WriteFile(path(QStringLiteral("stamped.txt")), StampedCapture(20)));
    first.action("MenuViewXAxisTime")->trigger();
    first.close();
  }
  Run second;
  second.open(WriteFile(path(QStringLiteral("plain.txt")), Capture(20)));
  QCOMPARE(second.form->chartPane().surface().xMode(), ChartXMode::Record);
  QVERIFY(second.action("MenuViewXAxisRecord")->isChecked());
  QVERIFY(second.prompt.inputErrors.isEmpty());
}

void SavedViewTest::startRequestWinsOverTheSavedView() {
  const QString log = WriteFile(path(QStringLiteral("long.txt")), Capture(1500));
  {
    Run first;
    first.open(log);
    first.action("MenuViewRecordsLast")->trigger();
    WaitForLoad(*first.form);
    QTest::mouseClick(first.ui().channelRadios[6], Qt::LeftButton);
    first.ctrlClick(first.ui().channelRadios[8]);
    QCOMPARE(first.form->chartPane().plotted(), (std::vector<int>{6, 8}));
    first.close();
  }
  // --record counts the capture's records from its start, and --channel picks the chart's.
  Run second({Bytes(log), 5, 3});
  QCOMPARE(second.form->session().shownFirst(), 1);
  QVERIFY(second.action("MenuViewRecordsFirst")->isChecked());
  QCOMPARE(second.form->navigator().position(), 5);
  QCOMPARE(second.ui().positionBox->text(), QStringLiteral("#5 / 1500"));
  QCOMPARE(second.form->chartPane().plotted(), (std::vector<int>{3}));
  QCOMPARE(CheckedRadios(second.ui()), QList<int>{3});
  second.close();

  // A log alone on the command line takes the saved view.
  Run third({Bytes(log), std::nullopt, std::nullopt});
  // This run gets what the second run saved when it closed: the first range and channel 3.
  QCOMPARE(third.form->session().shownFirst(), 1);  // the second run left the first range
  QCOMPARE(third.form->chartPane().plotted(), (std::vector<int>{3}));
}

void SavedViewTest::savedGeometryOffTheScreenComesBackOntoIt_data() {
  QTest::addColumn<QRect>("saved");
  // Each rectangle leaves the window partly or wholly outside the 1600 x 1000 screen, or larger
  // than it.
  QTest::addRow("beyond the right and bottom") << QRect(2400, 1600, 800, 700);
  QTest::addRow("half off the bottom right") << QRect(1200, 700, 800, 700);
  QTest::addRow("title bar above the top") << QRect(200, -300, 800, 700);
  QTest::addRow("larger than the screen") << QRect(0, 0, 2500, 1800);
}

void SavedViewTest::savedGeometryOffTheScreenComesBackOntoIt() {
  QFETCH(QRect, saved);
  {
    // As another, larger screen left it: written as the window would write it.
    FakePrompt prompt;
    // This window is never shown; saveGeometry alone writes the rectangle into the settings, with
    // no saved channels or range beside it.
    MainWindow earlier(NumberFormat{'.'}, prompt);
    earlier.setGeometry(saved);
    SavedView view;
    view.geometry = earlier.saveGeometry();
    ViewerSettings().setSavedView(view);
  }
  Run next;
  const QRect available = next.form->screen()->availableGeometry();
  QCOMPARE(available, kScreen);
  // The window system may still be moving the window, so the check retries, and on failure it
  // prints the frame it found.
  QTRY_VERIFY2(available.contains(next.form->frameGeometry()),
               qPrintable(QStringLiteral("frame at %1,%2 %3x%4")
                              .arg(next.form->frameGeometry().x())
                              .arg(next.form->frameGeometry().y())
                              .arg(next.form->frameGeometry().width())
                              .arg(next.form->frameGeometry().height())));
  QVERIFY(next.form->geometry().top() > 0);  // room for the title bar
}

void SavedViewTest::maximisedWindowOpensMaximised() {
  {
    Run first;
    first.form->showMaximized();
    QTRY_VERIFY_WITH_TIMEOUT(first.form->isMaximized(), kConditionWaitMs);
    first.close();
  }
  Run second;
  // The maximised state is saved on close and applied again on the next start.
  QTRY_VERIFY_WITH_TIMEOUT(second.form->isMaximized(), kConditionWaitMs);
}

void SavedViewTest::keepOnScreenMovesAndShrinksOnlyWhatItMust_data() {
  QTest::addColumn<QRect>("window");
  QTest::addColumn<QRect>("kept");
  const QRect same(100, 100, 600, 400);
  QTest::addRow("inside stays") << same << same;
  // With frame margins of 5, 30, 5 and 5 on 0..1600 x 0..1000, x -500 moves to 5. A bottom of 1300
  // moves up to 1000 - 5 - 400 = 595.
  QTest::addRow("left of it") << QRect(-500, 100, 600, 400) << QRect(5, 100, 600, 400);
  QTest::addRow("under it") << QRect(100, 900, 600, 400) << QRect(100, 595, 600, 400);
  // 2000 is wider than 1600 - 5 - 5, so the width shrinks to 1590 and x moves to the left margin.
  QTest::addRow("too wide") << QRect(300, 100, 2000, 400) << QRect(5, 100, 1590, 400);
  // Top 30 leaves room for the title margin, and the height shrinks to 1000 - 30 - 5 = 965.
  QTest::addRow("too tall and above") << QRect(100, -50, 600, 1400) << QRect(100, 30, 600, 965);
}

void SavedViewTest::keepOnScreenMovesAndShrinksOnlyWhatItMust() {
  QFETCH(QRect, window);
  QFETCH(QRect, kept);
  QCOMPARE(KeepOnScreen(window, QMargins(5, 30, 5, 5), kScreen), kept);
}

void SavedViewTest::damagedSettingsOpenTheDesignedView() {
  {
    ViewerSettings settings;
    // Every key holds a value the viewer cannot use: an out-of-range channel, a plotted list with
    // a duplicate, a negative and an out-of-range number, an unknown axis and range, and bytes
    // that are no geometry.
    settings.file().setValue(QStringLiteral("view/channel"), 42);
    settings.file().setValue(QStringLiteral("view/plotted"), QVariantList{3, 3, -1, 99, 4});
    settings.file().setValue(QStringLiteral("view/xAxis"), 7);
    settings.file().setValue(QStringLiteral("view/range"), 2);
    settings.file().setValue(QStringLiteral("view/rangeFirst"), 0);
    settings.file().setValue(QStringLiteral("view/geometry"), QByteArray("not a geometry"));
  }
  const SavedView view = ViewerSettings().savedView();
  QCOMPARE(view.channel, 0);
  // Reading keeps each valid plotted channel once, in order, and drops the rest; the unusable
  // channel, axis and range fall back to their defaults.
  QCOMPARE(view.plotted, (std::vector<int>{3, 4}));
  QCOMPARE(view.xMode, ChartXMode::Record);
  QVERIFY(view.range == RecordRange{});

  Run next;
  DesignedWindow designed;
  // Each Run's window is compared with a window that never read any settings.
  QCOMPARE(next.form->geometry(), designed.form.geometry());
  QCOMPARE(next.form->chartPane().plotted(), designed.form.chartPane().plotted());
}

void SavedViewTest::aWindowBesideTheMainOneStaysOnItsScreen_data() {
  QTest::addColumn<QRect>("main");
  QTest::addColumn<QRect>("placed");  // of a window of 400 x 300 on 0,0 1366 x 768
  // The new window goes 8 pixels right of the main one: 800 + 8 = 808.
  QTest::addRow("room on the right") << QRect(0, 0, 800, 700) << QRect(808, 0, 400, 300);
  // On the right it would end at 1300 + 8 + 400, past 1366, so it goes left: 600 - 8 - 400 = 192.
  QTest::addRow("room on the left only") << QRect(600, 50, 700, 700) << QRect(192, 50, 400, 300);
  QTest::addRow("no room beside: over the right edge")
      << QRect(100, 0, 1200, 768) << QRect(966, 0, 400, 300);
  QTest::addRow("low on the screen: lifted") << QRect(0, 600, 700, 168)
                                             << QRect(708, 468, 400, 300);
}

void SavedViewTest::aWindowBesideTheMainOneStaysOnItsScreen() {
  QFETCH(QRect, main);
  QFETCH(QRect, placed);
  QCOMPARE(BesideOnScreen(QSize(400, 300), main, QRect(0, 0, 1366, 768)), placed);
}

void SavedViewTest::aGeometryThatMakesNoSenseIsIgnored_data() {
  QTest::addColumn<QByteArray>("geometry");
  FakePrompt prompt;
  MainWindow earlier(NumberFormat{'.'}, prompt);
  earlier.setGeometry(QRect(100, 120, 1000, 700));
  const QByteArray whole = earlier.saveGeometry();
  // Each row is a geometry whose bytes are cut short or longer than the window wrote.
  QTest::addRow("cut in half") << whole.left(whole.size() / 2);
  QTest::addRow("cut by one byte") << whole.left(whole.size() - 1);
  QTest::addRow("a byte too many") << whole + QByteArray(1, '\0');
  // A whole geometry of a window a few pixels wide, as a cut one used to give.
  QByteArray tiny = whole;
  {
    MainWindow small(NumberFormat{'.'}, prompt);
    // The minimum size is lowered so the window takes the 68 x 87 geometry instead of being held
    // at a larger minimum.
    small.setMinimumSize(1, 1);
    small.setGeometry(QRect(100, 120, 68, 87));
    tiny = small.saveGeometry();
  }
  QTest::addRow("68 x 87") << tiny;
}

void SavedViewTest::aGeometryThatMakesNoSenseIsIgnored() {
  QFETCH(QByteArray, geometry);
  {
    ViewerSettings settings;
    settings.file().setValue(QStringLiteral("view/geometry"), geometry);
  }
  Run next;
  // Each of these geometries is ignored, leaving the designed geometry.
  QCOMPARE(next.form->geometry(), DesignedWindow().form.geometry());
}

int main(int argc, char* argv[]) {
  // One screen of its own size, whatever the machine's.
  QTemporaryDir configDir;
  const QString config = configDir.filePath(QStringLiteral("screens.json"));
  QFile file(config);
  // Exits with 1 if the screen file cannot be written, before any test runs.
  if (!file.open(QIODevice::WriteOnly)) return 1;
  file.write(R"({"screens": [{"name": "desk", "x": 0, "y": 0, "width": 1600, "height": 1000,
                 "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
  file.close();
  // The platform reads this variable when QApplication is constructed, so it is set first. The
  // file's folder stays alive until main returns.
  qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
  // Expands to a temporary settings folder that lives for the rest of main.
  ORMIS_UI_TEST_SETTINGS();
  QApplication app(argc, argv);
  SavedViewTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "saved_view_test.moc"
