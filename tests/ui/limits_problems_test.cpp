// SPDX-License-Identifier: GPL-3.0-or-later
// File > Load limits and View > Frame problems, as a user meets them.
#include <QAction>
#include <QGraphicsLineItem>
#include <QGraphicsScene>
#include <QLineSeries>
#include <QTableView>
#include <QtTest>

#include "tests/ui/test_main.h"
#include "tests/ui/test_waits.h"
#include "tests/ui/ui_fixtures.h"
#include "tests/ui/window_bench.h"
#include "ui/window/chart_pane.h"
#include "ui/chart/limit_lines.h"
#include "ui/chart/qt_chart_surface.h"
#include "ui/session/viewer_settings.h"
#include "ui/window/main_window.h"
#include "ui/window/problem_list.h"
#include "ui/window/record_navigator.h"
#include "ui/window/value_box.h"

using namespace ormis;
using namespace ormis::testing;

namespace {

// Channel 0 of SysLine(n) is 10 n: 10 is inside, 20 on the yellow limit (inside too), 30
// yellow, 40 and 50 red.
const QByteArray kLimits =
    "[Time]\nyellow high = 20\nred high = 35\n"
    "[1]\nred low = -5\n";

// Members are built in the order written and destroyed in reverse. Settings are cleared first, the
// temporary directory becomes the current one, and the prompt exists before the window that takes
// it by reference; the controls are looked up last, once the window is there.
struct Bench {
  // The comma expression clears the stored viewer settings and yields true. Being the first
  // member, it runs before MainWindow's constructor, so a limits file remembered by an earlier
  // test cannot leak in.
  bool freshSettings = (ViewerSettings().clear(), true);  // before the window reads them
  QTemporaryDir dir;
  CurrentDirScope cwd{dir.path()};
  FakePrompt prompt;
  // Held by pointer so a test can reset it, destroying the window, and then build another window
  // on the same prompt and settings to check what a new start restores.
  std::unique_ptr<MainWindow> form = std::make_unique<MainWindow>(NumberFormat{'.'}, prompt);
  WindowControls ui{*form};

  // Files go into the temporary directory. The returned string is passed on as the path that the
  // fake prompt answers with.
  QString write(const QString& name, const QByteArray& bytes) {
    return WriteFile(dir.filePath(name), bytes);
  }
  // The prompt's answer must be set before the action fires, because the Open action asks the
  // prompt for the file; the load is then waited for before the test reads anything.
  void open(const QString& path) {
    prompt.openAnswer = path;
    ui.openAction->trigger();
    WaitForLoad(*form);
  }
  // Success is judged by whether the fake prompt gained an error during the trigger, so the count
  // is taken first. Triggering with no answer set would also return true, since nothing is
  // reported.
  bool loadLimits(const QString& path) {
    prompt.limitsAnswer = path;
    const qsizetype errors = prompt.limitsErrors.size();
    Child<QAction>(*form, QStringLiteral("MenuFileLoadLimits"))->trigger();
    return prompt.limitsErrors.size() == errors;
  }
  // qobject_cast yields null if the widget at that slot is not a ValueBox.
  ValueBox* box(int channel) { return qobject_cast<ValueBox*>(ui.valueBoxes[channel]); }
  // The chart's limit lines of one colour.
  int chartLines(LimitLevel level) {
    // Only the pen colour is compared, not its style, so any line item of that colour in the scene
    // counts.
    int count = 0;
    for (const QGraphicsItem* item : ui.chartView->scene()->items()) {
      const auto* line = dynamic_cast<const QGraphicsLineItem*>(item);
      if (line && line->pen().color() == LimitColour(level)) ++count;
    }
    return count;
  }
  // Returns null if the list window was not created or is still busy after kConditionWaitMs;
  // callers QVERIFY the result before using it.
  ProblemListWindow* openProblems() {
    Child<QAction>(*form, QStringLiteral("MenuViewProblems"))->trigger();
    ProblemListWindow* list = form->problemList();
    // The log is read between events.
    if (!list || !QTest::qWaitFor([list] { return !list->busy(); }, kConditionWaitMs))
      return nullptr;
    return list;
  }
};

// The row is scrolled into view first, because visualRect of a row outside the viewport gives a
// point the clicks would miss.
void DoubleClickRow(QTableView& table, int row) {
  const QModelIndex index = table.model()->index(row, 0);
  table.scrollTo(index);
  const QPoint centre = table.visualRect(index).center();
  // Qt Test's double click needs the press before it to select.
  QTest::mouseClick(table.viewport(), Qt::LeftButton, {}, centre);
  QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, centre);
}

// Reads through the view's own model, so row numbers follow the order shown, including after a
// sort.
QString Cell(ProblemListWindow& list, int row, int column) {
  const QAbstractItemModel* model = list.table().model();
  return model->data(model->index(row, column)).toString();
}

}  // namespace

// Each slot builds its own Bench, so every test starts from cleared settings and an empty
// temporary directory.
class LimitsProblemsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void valueBoxesShowTheShownRecordsLimits_data();
  void valueBoxesShowTheShownRecordsLimits();
  void aFieldThatDidNotConvertIsNotJudged();
  void theSelectionStaysVisibleOnAColouredBox();
  void aBadLimitsFileKeepsTheLimitsInUse();
  void limitsAreRememberedForTheNextStart();
  void anOverlaysLimitLinesWearItsColour();
  void theLimitsInUseAreNamedAndCanBeCleared();
  void theProblemListGoesToTheRecordOfARow();
  void theProblemListFollowsEachLoad();
  void aFollowedLogsUnendedLastLineIsNoProblemYet();
  void theProblemListNumbersRecordsOverTheWholeLogInAnotherRange();
};

// With channel 0 at 10 n, record 2 gives 20, exactly the yellow high limit, and is expected as
// None: only a value above the limit is flagged. Record 4 gives 40, above both 20 and 35, and only
// red is reported.
void LimitsProblemsTest::valueBoxesShowTheShownRecordsLimits_data() {
  QTest::addColumn<int>("record");
  QTest::addColumn<int>("level");
  QTest::addColumn<QString>("note");
  QTest::addRow("inside") << 1 << int(LimitLevel::None) << QString();
  QTest::addRow("on the yellow limit") << 2 << int(LimitLevel::None) << QString();
  QTest::addRow("yellow") << 3 << int(LimitLevel::Yellow) << QStringLiteral("above yellow high 20");
  QTest::addRow("red") << 4 << int(LimitLevel::Red) << QStringLiteral("above red high 35");
}

void LimitsProblemsTest::valueBoxesShowTheShownRecordsLimits() {
  QFETCH(int, record);
  QFETCH(int, level);
  QFETCH(QString, note);
  Bench bench;
  bench.open(bench.write(QStringLiteral("pass.txt"), Capture(5)));
  QVERIFY(bench.loadLimits(bench.write(QStringLiteral("pass.limits"), kLimits)));
  bench.form->navigator().setPosition(record);

  QCOMPARE(int(bench.box(0)->limitLevel()), level);
  // For the rows with an empty note this check always passes, since every string contains the
  // empty one; the next check covers those rows by requiring that no "above" text appears.
  QCOMPARE(bench.box(0)->toolTip().contains(note), true);
  QCOMPARE(bench.box(0)->toolTip().contains(QStringLiteral("above")), !note.isEmpty());
  QCOMPARE(bench.ui.valueBoxes[0]->palette().color(QPalette::Base),
           level == int(LimitLevel::None) ? QColor(Qt::white) : LimitColour(LimitLevel(level)));
  // Channels without limits, or inside them, stay white.
  QCOMPARE(bench.box(1)->limitLevel(), LimitLevel::None);
  QCOMPARE(bench.box(2)->limitLevel(), LimitLevel::None);
}

// No log is opened; the pasted text alone feeds the value boxes.
void LimitsProblemsTest::aFieldThatDidNotConvertIsNotJudged() {
  Bench bench;
  // 0 is below the limit: judged, the empty slot's 0 would turn red.
  QVERIFY(bench.loadLimits(bench.write(QStringLiteral("low.limits"), "[Time]\nred low = 5\n")));
  bench.ui.pasteBox->setPlainText(QString::fromLatin1("SYS 0 1"));
  // "SYS 0 1" puts 0 on Time, below red low 5, so a converted 0 is judged red.
  QCOMPARE(bench.box(0)->limitLevel(), LimitLevel::Red);

  // Channel 0 holds the empty slot's 0, which the line did not say.
  QByteArray damaged = SysLine(2);
  // The trailing space keeps the match to the whole first field, 20, turning it into "2x0", which
  // does not convert.
  damaged.replace("SYS 20 ", "SYS 2x0 ");
  bench.ui.pasteBox->setPlainText(QString::fromLatin1(damaged));
  QCOMPARE(bench.ui.valueBoxes[0]->text(), QStringLiteral("0"));
  QVERIFY(bench.box(0)->flagged());
  // The box shows 0 and is flagged, yet has no limit level: the same 0 that was red above is left
  // unjudged when it did not come from the line.
  QCOMPARE(bench.box(0)->limitLevel(), LimitLevel::None);
}

void LimitsProblemsTest::theSelectionStaysVisibleOnAColouredBox() {
  Bench bench;
  bench.open(bench.write(QStringLiteral("pass.txt"), Capture(5)));
  QVERIFY(bench.loadLimits(bench.write(QStringLiteral("pass.limits"), kLimits)));
  // Record 4 puts 40 on Time, above red high 35.
  bench.form->navigator().setPosition(4);
  bench.ui.channelRadios[0]->click();
  ValueBox* box = bench.box(0);
  QCOMPARE(box->limitLevel(), LimitLevel::Red);
  QVERIFY(box->property("highlighted").toBool());
  QVERIFY(!bench.box(1)->property("highlighted").toBool());

  // On screen: the selection's frame at the edge, the limit's colour inside it.
  const QImage shot = box->grab().toImage();
  // Column 1 at mid-height lies in the frame drawn at the box's edge, and width − 6 lies inside it
  // in the fill. The other box's edge must not carry the frame colour.
  const int middle = shot.height() / 2;
  QCOMPARE(shot.pixelColor(1, middle), SelectionFrameColour());
  QCOMPARE(shot.pixelColor(shot.width() - 6, middle), LimitColour(LimitLevel::Red));
  const QImage other = bench.box(1)->grab().toImage();
  QVERIFY(other.pixelColor(1, other.height() / 2) != SelectionFrameColour());
}

// Record 3 gives 30, above yellow 20 but not red 35, and the chart shows one line of each colour
// for Time.
void LimitsProblemsTest::aBadLimitsFileKeepsTheLimitsInUse() {
  Bench bench;
  bench.open(bench.write(QStringLiteral("pass.txt"), Capture(5)));
  const QString good = bench.write(QStringLiteral("pass.limits"), kLimits);
  QVERIFY(bench.loadLimits(good));
  bench.form->navigator().setPosition(3);
  QCOMPARE(bench.box(0)->limitLevel(), LimitLevel::Yellow);
  QCOMPARE(bench.chartLines(LimitLevel::Red), 1);
  QCOMPARE(bench.chartLines(LimitLevel::Yellow), 1);

  const QString bad =
      bench.write(QStringLiteral("bad.limits"), "[Time]\nred high = 5\nyellow high = nine\n");
  QVERIFY(!bench.loadLimits(bad));
  QCOMPARE(bench.prompt.limitsErrors.size(), 1);
  QVERIFY2(bench.prompt.limitsErrors[0].contains(QStringLiteral("bad.limits:3:")),
           qPrintable(bench.prompt.limitsErrors[0]));
  QCOMPARE(bench.box(0)->limitLevel(), LimitLevel::Yellow);
  QCOMPARE(bench.chartLines(LimitLevel::Red), 1);
  // The remembered path also stays the good file, in its encoded form.
  QCOMPARE(ViewerSettings().limitsFile(), QFile::encodeName(good).toStdString());

  // A cancelled dialog changes nothing either.
  bench.prompt.limitsAnswer.reset();
  Child<QAction>(*bench.form, QStringLiteral("MenuFileLoadLimits"))->trigger();
  QCOMPARE(bench.box(0)->limitLevel(), LimitLevel::Yellow);
  QCOMPARE(bench.prompt.limitsErrors.size(), 1);
}

// Limits are loaded with no log open. Resetting the form destroys the window, so the next one must
// read the limits file back from settings.
void LimitsProblemsTest::limitsAreRememberedForTheNextStart() {
  Bench bench;
  const QString log = bench.write(QStringLiteral("pass.txt"), Capture(5));
  const QString limits = bench.write(QStringLiteral("pass.limits"), kLimits);
  QVERIFY(bench.loadLimits(limits));
  bench.form.reset();

  // Declared after bench, this window is destroyed before it, so the prompt it refers to outlives
  // it.
  MainWindow next(NumberFormat{'.'}, bench.prompt);
  const WindowControls ui(next);
  bench.prompt.openAnswer = log;
  ui.openAction->trigger();
  WaitForLoad(next);
  next.navigator().setPosition(4);
  QCOMPARE(qobject_cast<ValueBox*>(ui.valueBoxes[0])->limitLevel(), LimitLevel::Red);
  QVERIFY(ui.noticeStrip->text().contains(QStringLiteral("Limits: pass.limits")));

  // A remembered file that went bad is told in the notice strip at start, not in a box.
  WriteFile(limits, "[nowhere]\n");
  MainWindow third(NumberFormat{'.'}, bench.prompt);
  QVERIFY(WindowControls(third).noticeStrip->toolTip().contains(QStringLiteral("pass.limits:1:")));
  QCOMPARE(bench.prompt.limitsErrors.size(), 0);
}

void LimitsProblemsTest::anOverlaysLimitLinesWearItsColour() {
  Bench bench;
  bench.open(bench.write(QStringLiteral("pass.txt"), Capture(5)));
  QVERIFY(bench.loadLimits(bench.write(QStringLiteral("pass.limits"), kLimits)));
  // Unlike chartLines, this matches both pen colour and pen style, so lines drawn in an overlay's
  // colour are told apart from Time's.
  const auto lines = [&](const QColor& colour, Qt::PenStyle style) {
    int count = 0;
    for (const QGraphicsItem* item : bench.ui.chartView->scene()->items()) {
      const auto* line = dynamic_cast<const QGraphicsLineItem*>(item);
      if (line && line->pen().color() == colour && line->pen().style() == style) ++count;
    }
    return count;
  };
  // Channel 1 (red low -5) laid over Time (yellow high 20, red high 35).
  QTest::mouseClick(bench.ui.channelRadios[1], Qt::LeftButton, Qt::ControlModifier,
                    QPoint(4, bench.ui.channelRadios[1]->height() / 2));
  QCOMPARE(bench.form->chartPane().plotted(), (std::vector<int>{0, 1}));
  // Time's red high and yellow high stay dashed in the limit colours. Channel 1's red low is drawn
  // dashed in the overlay series' own pen colour, not in red, so red still counts one.
  QCOMPARE(lines(LimitColour(LimitLevel::Red), Qt::DashLine), 1);
  QCOMPARE(lines(LimitColour(LimitLevel::Yellow), Qt::DashLine), 1);
  const QColor overlay = bench.form->chartPane().surface().series(1)->pen().color();
  QCOMPARE(lines(overlay, Qt::DashLine), 1);
  QCOMPARE(lines(overlay, Qt::DotLine), 0);
}

void LimitsProblemsTest::theLimitsInUseAreNamedAndCanBeCleared() {
  Bench bench;
  auto* clear = Child<QAction>(*bench.form, QStringLiteral("MenuFileClearLimits"));
  // With no limits loaded, Clear limits starts disabled.
  QVERIFY(!clear->isEnabled());
  bench.open(bench.write(QStringLiteral("pass.txt"), Capture(5)));
  const QString limits = bench.write(QStringLiteral("pass.limits"), kLimits);
  QVERIFY(bench.loadLimits(limits));
  QVERIFY2(bench.ui.noticeStrip->text().contains(QStringLiteral("Limits: pass.limits")),
           qPrintable(bench.ui.noticeStrip->text()));
  // The strip's text gives the file name, and its tooltip the full path written in the temporary
  // directory.
  QVERIFY(bench.ui.noticeStrip->toolTip().contains(limits));
  QVERIFY(clear->isEnabled());
  bench.form->navigator().setPosition(4);
  QCOMPARE(bench.box(0)->limitLevel(), LimitLevel::Red);
  QVERIFY(bench.chartLines(LimitLevel::Red) > 0);

  clear->trigger();
  QCOMPARE(bench.box(0)->limitLevel(), LimitLevel::None);
  QCOMPARE(bench.chartLines(LimitLevel::Red), 0);
  QVERIFY(!bench.ui.noticeStrip->text().contains(QStringLiteral("Limits")));
  QVERIFY(!clear->isEnabled());
  // Nor are they back at the next start.
  bench.form.reset();
  MainWindow next(NumberFormat{'.'}, bench.prompt);
  QVERIFY(!next.session().limitsInUse());
  QVERIFY(!WindowControls(next).noticeStrip->text().contains(QStringLiteral("Limits")));
}

void LimitsProblemsTest::theProblemListGoesToTheRecordOfARow() {
  Bench bench;
  // Line 4 (record 2) has a field that is not a number; line 6 (record 3) stops after two
  // fields; the marked lines after the first MAX_RECORDS make no record.
  QByteArray log = Capture(1);
  QByteArray damaged = SysLine(2);
  damaged.replace("SYS 20 ", "SYS 2x0 ");
  log += "chatter\r\n" + damaged + "\r\nchatter\r\nSYS 30 3\r\n";
  log += Capture(MAX_RECORDS - 3, 4);
  log += SysLine(MAX_RECORDS + 1) + "\r\n";
  bench.open(bench.write(QStringLiteral("pass.txt"), log));
  QCOMPARE(bench.form->session().store().recordCount, MAX_RECORDS);

  ProblemListWindow* list = bench.openProblems();
  QVERIFY(list);
  QVERIFY(list->isVisible());
  // One row for the unconverted field, one per missing channel of record 3 (all but its two
  // fields), and one for the line beyond the limit.
  QCOMPARE(list->model().rowCount(), 1 + (CHANNEL_COUNT - 2) + 1);
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kLine), QStringLiteral("4"));
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kRecord), QStringLiteral("2"));
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kChannel), QStringLiteral("0"));
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kName), QStringLiteral("Time"));
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kField), QStringLiteral("2x0"));
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kReason), QStringLiteral("not a number"));
  QCOMPARE(Cell(*list, 1, ProblemTableModel::kReason),
           QStringLiteral("missing field (fewer than 29)"));
  const int last = list->model().rowCount() - 1;
  QCOMPARE(Cell(*list, last, ProblemTableModel::kRecord), QString());
  QCOMPARE(Cell(*list, last, ProblemTableModel::kReason),
           QStringLiteral("marked line beyond --max-records"));

  // Row 1 is the first missing-field row, so it leads to record 3. Row 0 then leads to record 2,
  // whose channel 1 shows 2.
  DoubleClickRow(list->table(), 1);
  QCOMPARE(bench.form->navigator().position(), 3);
  DoubleClickRow(list->table(), 0);
  QCOMPARE(bench.form->navigator().position(), 2);
  QCOMPARE(bench.ui.valueBoxes[1]->text(), QStringLiteral("2"));
  // A row of no record leaves the navigator and says why.
  DoubleClickRow(list->table(), last);
  QCOMPARE(bench.form->navigator().position(), 2);
  QVERIFY2(list->statusText().contains(QStringLiteral("no record")),
           qPrintable(list->statusText()));

  // Sorted by reason, a row still leads to its own record.
  list->table().sortByColumn(ProblemTableModel::kReason, Qt::AscendingOrder);
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kRecord), QString());
  QCOMPARE(Cell(*list, last, ProblemTableModel::kReason), QStringLiteral("not a number"));
  DoubleClickRow(list->table(), 1);
  QCOMPARE(bench.form->navigator().position(), 3);
  DoubleClickRow(list->table(), last);
  QCOMPARE(bench.form->navigator().position(), 2);
}

void LimitsProblemsTest::aFollowedLogsUnendedLastLineIsNoProblemYet() {
  Bench bench;
  // Followed (the default): the last line is still being written, and is no frame yet.
  bench.open(bench.write(QStringLiteral("live.txt"), Capture(5) + "SYS 1 2"));
  ProblemListWindow* list = bench.openProblems();
  QVERIFY(list);
  QTRY_VERIFY_WITH_TIMEOUT(!list->busy(), kConditionWaitMs);
  QCOMPARE(list->model().rowCount(), 0);
  // Taken as ended, it is a frame whose last field its end may have cut: all missing.
  Child<QAction>(*bench.form, QStringLiteral("MenuViewFollow"))->trigger();
  QTRY_COMPARE_WITH_TIMEOUT(list->model().rowCount(), CHANNEL_COUNT - 1, kConditionWaitMs);
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kRecord), QStringLiteral("6"));
}

void LimitsProblemsTest::theProblemListFollowsEachLoad() {
  Bench bench;
  bench.open(bench.write(QStringLiteral("pass.txt"), Capture(5)));
  ProblemListWindow* list = bench.openProblems();
  QVERIFY(list);
  QCOMPARE(list->model().rowCount(), 0);
  QVERIFY2(list->statusText().contains(QStringLiteral("No problems")),
           qPrintable(list->statusText()));

  // Limits add their rows.
  QVERIFY(bench.loadLimits(bench.write(QStringLiteral("pass.limits"), kLimits)));
  QTRY_VERIFY_WITH_TIMEOUT(!list->busy(), kConditionWaitMs);
  // Records 3, 4 and 5 give 30, 40 and 50. The first is above yellow high 20 and the other two are
  // above red high 35; sorted first is record 3's row, whose field is 30.
  QCOMPARE(list->model().rowCount(), 3);  // records 3 (yellow), 4 and 5 (red)
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kReason), QStringLiteral("above yellow high 20"));
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kField), QStringLiteral("30"));

  // Pasted text is listed as the source once it is loaded.
  bench.ui.pasteBox->setPlainText(QStringLiteral("SYS 1 2 3"));
  QCOMPARE(list->busy(), false);
  QCOMPARE(list->model().rowCount(), CHANNEL_COUNT - 3);
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kLine), QStringLiteral("1"));
  QVERIFY(list->statusText().contains(QStringLiteral("pasted")));

  // A text of nothing but damaged frames is not held whole: the status says how much is not.
  QString damaged;
  // Each two-field line lacks the same channels as record 3 above. 400 lines give the 10800
  // problems in the status, 27 rows each, but the model holds only kDefaultMaxRows.
  for (int i = 0; i < 400; ++i) damaged += QStringLiteral("SYS 1 2\n");
  bench.ui.pasteBox->setPlainText(damaged);
  QCOMPARE(list->model().rowCount(), int(LogProblems::kDefaultMaxRows));
  QVERIFY2(list->statusText().startsWith(QStringLiteral("10800 problems in the pasted text; the "
                                                        "first 10000 are listed.")),
           qPrintable(list->statusText()));
}

void LimitsProblemsTest::theProblemListNumbersRecordsOverTheWholeLogInAnotherRange() {
  Bench bench;
  // 1200 records, the last 1000 shown (201..1200 in slots 1..1000); records 2 and 1100 are
  // damaged.
  QByteArray log = Capture(1);
  QByteArray early = SysLine(2);
  early.replace("SYS 20 ", "SYS 2x0 ");
  QByteArray late = SysLine(1100);
  late.replace("SYS 11000 ", "SYS 11x000 ");
  log += early + "\r\n" + Capture(1097, 3) + late + "\r\n" + Capture(100, 1101);
  // The Last range is chosen before opening, and the switch itself is waited for so it does not
  // overlap the open.
  Child<QAction>(*bench.form, QStringLiteral("MenuViewRecordsLast"))->trigger();
  WaitForLoad(*bench.form);
  bench.open(bench.write(QStringLiteral("pass.txt"), log));
  QCOMPARE(bench.form->session().store().recordCount, MAX_RECORDS);

  ProblemListWindow* list = bench.openProblems();
  QVERIFY(list);
  // No rows for lines beyond a limit: in this range every marked line has its number.
  QCOMPARE(list->model().rowCount(), 2);
  QCOMPARE(Cell(*list, 0, ProblemTableModel::kRecord), QStringLiteral("2"));
  QCOMPARE(Cell(*list, 1, ProblemTableModel::kRecord), QStringLiteral("1100"));
  DoubleClickRow(list->table(), 1);
  // Record 1100 sits in slot 1100 − 200 = 900 of the shown range 201..1200.
  QCOMPARE(bench.form->navigator().position(), 1100 - 200);
  QCOMPARE(bench.ui.valueBoxes[1]->text(), QStringLiteral("1100"));
  // Record 2 is not among those shown: the range around it is read.
  DoubleClickRow(list->table(), 0);
  WaitForLoad(*bench.form);
  QCOMPARE(bench.form->session().shownFirst(), 1);
  QCOMPARE(bench.form->navigator().position(), 2);
  QCOMPARE(bench.ui.positionBox->text(), QStringLiteral("#2 / 1200"));
  QCOMPARE(bench.ui.valueBoxes[1]->text(), QStringLiteral("2"));
}

ORMIS_UI_TEST_MAIN(LimitsProblemsTest)
#include "limits_problems_test.moc"
