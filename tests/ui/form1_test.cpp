#include <QAction>
#include <QCategoryAxis>
#include <QChartView>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <cstring>
#include <filesystem>
#include <fstream>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/ui/test_main.h"
#include "tests/ui/ui_fixtures.h"
#include "ui/form1.h"
#include "ui/form2.h"
#include "ui/qt_chart_surface.h"
#include "ui/record_navigator.h"

using namespace ormis;
using namespace ormis::testing;

namespace {

const QColor kWhite(255, 255, 255);
const QColor kYellow(255, 255, 192);

QColor BoxColour(const QLineEdit* box) {
  return box->palette().color(QPalette::Base);
}

QList<int> HighlightedBoxes(const Form1& form) {
  QList<int> boxes;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const QColor colour = BoxColour(form.Text1[static_cast<std::size_t>(i)]);
    if (colour == kYellow)
      boxes << i;
    else if (colour != kWhite)
      boxes << -1000 - i;  // neither colour: shows up as a mismatch
  }
  return boxes;
}

QList<int> CheckedRadios(const Form1& form) {
  QList<int> radios;
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    if (form.Option1[static_cast<std::size_t>(i)]->isChecked()) radios << i;
  }
  return radios;
}

QString Box(const Form1& form, int channel) {
  return form.Text1[static_cast<std::size_t>(channel)]->text();
}

QList<double> ChartValues(Form1& form) {
  QList<double> values;
  for (const QPointF& point : form.chart().series()->points()) values << point.y();
  return values;
}

QString PaddedName(const Form1&, int channel) {
  const std::string_view name = kChannelTable[static_cast<std::size_t>(channel)].name;
  return QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));
}

QByteArrayList Lines(const QByteArray& bytes) {
  QByteArrayList lines = bytes.split('\n');
  for (QByteArray& line : lines) line.chop(line.endsWith('\r') ? 1 : 0);
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  return lines;
}

// A window with its own prompt, in a fresh folder that is the current directory.
struct Bench {
  QTemporaryDir dir;
  CurrentDirScope cwd{dir.path()};
  FakePrompt prompt;
  Form1 form{NumberFormat{'.'}, prompt};

  QString path(const QString& name) const { return dir.filePath(name); }
  QString writeLog(const QString& name, const QByteArray& bytes) {
    return WriteFile(path(name), bytes);
  }
  void openThroughMenu(const std::optional<QString>& answer) {
    prompt.openAnswer = answer;
    form.MenuFileOpen->trigger();
  }
};

}  // namespace

class Form1Test : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void startsWithNamesAndNothingLoaded();
  void loadShowsTheRecordAtTheNavigatorPosition();
  void radioSelectsItsChannelAcrossBothFrames();
  void cancelledOpenEmptiesPathAndFirstBoxesOnly();
  void clearShowsSlotOneAndKeepsTheChart();
  void radioBeforeAnyLoadShowsZerosAndWritesNothing();
  void navigatorMovedToZeroShowsNoRecord();
  void pasteWithTheNavigatorAtZeroLeavesTheReportStart();
  void axisThinningAt200IsKeptAfterSmallLoad();
  void pasteBoxReloadsAtEveryKeystroke();
  void pasteBoxCountsItsLines_data();
  void pasteBoxCountsItsLines();
  void everyDisplayRewritesReportAndCsv();
  void unreadableLogKeepsTheRecordsOnScreen_data();
  void unreadableLogKeepsTheRecordsOnScreen();
  void logCutShortWhileReadKeepsThePreviousLoad();
  void cancelledProgressKeepsThePreviousLoad();
  void whatALoadCannotTakeInIsReported_data();
  void whatALoadCannotTakeInIsReported();
  void fieldsThatDidNotConvertAreCounted_data();
  void fieldsThatDidNotConvertAreCounted();
  void regionalSettingWarningStaysInTheNoticeStrip();
  void nameThatIsNotUtf8OpensByItsBytes();
  void unwritableOutputIsReportedOnceUntilAWriteWorks();
  void writingOverTheLogIsRefusedAndReported();
  void valuesFollowTheDecimalSeparator();
  void infoOpensTheAboutBoxModeless();
  void exitClosesEveryWindow();
};

void Form1Test::startsWithNamesAndNothingLoaded() {
  Bench bench;
  Form1& form = bench.form;
  QCOMPARE(form.Label1[5]->text(), QStringLiteral("Light Sensor 1      "));
  QCOMPARE(form.Label1[6]->text(), QStringLiteral("Temp Sensor 1     "));
  QCOMPARE(form.Label2[19]->text(), QStringLiteral("mA"));
  QCOMPARE(form.Label2[4]->text(), QString());
  for (int i = 0; i < CHANNEL_COUNT; ++i) QCOMPARE(Box(form, i), QString());
  QCOMPARE(CheckedRadios(form), QList<int>{0});
  QCOMPARE(HighlightedBoxes(form), QList<int>{});
  for (const QLineEdit* box : {form.Text2, form.Text4, form.Text6, form.Text7}) {
    QCOMPARE(box->text(), QString());
  }
  QCOMPARE(form.Label4->text(), QString());
  QCOMPARE(form.Frame1->title(), QStringLiteral("Graph"));
  QVERIFY(!form.HScroll1->isEnabled());
  QCOMPARE(form.navigator().position(), 1);
  QCOMPARE(form.Text3->toPlainText(), QStringLiteral("... paste telemetry here\n"));
  QCOMPARE(form.store().recordCount, 0);
  QVERIFY(QDir(bench.dir.path()).isEmpty());
}

void Form1Test::loadShowsTheRecordAtTheNavigatorPosition() {
  Bench bench;
  Form1& form = bench.form;
  bench.openThroughMenu(bench.writeLog("first.txt", Capture(12)));
  form.navigator().setPosition(5);

  const QString log = bench.writeLog("pass.txt", Capture(12, 101));
  bench.openThroughMenu(log);

  QCOMPARE(form.Text2->text(), QStringLiteral("#5 / 12"));
  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: 12"));
  QCOMPARE(form.Text7->text(), log);
  QVERIFY(form.outputs() == OutputNames::ForLog(log.toStdString()));
  QCOMPARE(Box(form, 0), QStringLiteral("1050"));
  QCOMPARE(Box(form, 4), QStringLiteral("RAW"));
  QCOMPARE(Box(form, 5), QStringLiteral("205"));
  QCOMPARE(Box(form, 6), QStringLiteral("105.50"));
  QCOMPARE(Box(form, 17), QStringLiteral("105.25"));
  QCOMPARE(Box(form, 18), QStringLiteral("8.00"));
  QCOMPARE(form.Text4->text(), QStringLiteral("00 hr 17 min 30 sec"));
  QCOMPARE(form.Text6->text(), QString::fromLatin1(SysLine(105).mid(7)));
  QCOMPARE(HighlightedBoxes(form), QList<int>{0});
  QCOMPARE(form.Frame1->title(), PaddedName(form, 0));
  QCOMPARE(ChartValues(form).size(), 12);
  QCOMPARE(ChartValues(form).first(), 1010.0);
  QCOMPARE(ChartValues(form).last(), 1120.0);
  QVERIFY(form.HScroll1->isEnabled());
  QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);

  QVERIFY(ReadFile(bench.path("pass.info")).contains(SysLine(105).mid(7)));
  QCOMPARE(Lines(ReadFile(bench.path("pass_syst.csv"))).size(), 13);
  QVERIFY(bench.prompt.loadErrors.isEmpty());
}

void Form1Test::radioSelectsItsChannelAcrossBothFrames() {
  Bench bench;
  Form1& form = bench.form;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  form.navigator().setPosition(5);

  QTest::mouseClick(form.Option1[20], Qt::LeftButton);  // MEMS frame
  QCOMPARE(CheckedRadios(form), QList<int>{20});
  QFile::remove(bench.path("pass.info"));
  QFile::remove(bench.path("pass_syst.csv"));

  QSignalSpy clicksOn20(form.Option1[20], &QRadioButton::clicked);
  QTest::mouseClick(form.Option1[17], Qt::LeftButton);  // System Status frame
  QCOMPARE(CheckedRadios(form), QList<int>{17});
  QCOMPARE(clicksOn20.count(), 0);  // cleared by the program, not clicked
  QCOMPARE(HighlightedBoxes(form), QList<int>{17});
  QCOMPARE(form.Text2->text(), QStringLiteral("#5 / 12"));
  QCOMPARE(Box(form, 0), QStringLiteral("50"));
  QVERIFY(ReadFile(bench.path("pass.info")).contains(SysLine(5).mid(7)));
  QCOMPARE(Lines(ReadFile(bench.path("pass_syst.csv"))).size(), 13);
  QCOMPARE(form.Frame1->title(), QStringLiteral("Battery Voltage    "));
  const QList<double> values = ChartValues(form);
  QCOMPARE(values.size(), 12);
  QCOMPARE(values.at(0), 1.25);
  QCOMPARE(values.at(11), 12.25);
}

void Form1Test::cancelledOpenEmptiesPathAndFirstBoxesOnly() {
  Bench bench;
  Form1& form = bench.form;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  form.navigator().setPosition(3);
  QTest::mouseClick(form.Option1[6], Qt::LeftButton);
  const QList<double> chartBefore = ChartValues(form);
  QStringList boxesBefore;
  for (int i = 0; i < CHANNEL_COUNT; ++i) boxesBefore << Box(form, i);
  const QString text2 = form.Text2->text();
  const QString text6 = form.Text6->text();

  bench.openThroughMenu(std::nullopt);

  QCOMPARE(form.Text7->text(), QString());
  QCOMPARE(form.outputs().csvPath, std::string());
  QCOMPARE(form.outputs().reportPath, bench.path("pass.info").toStdString());
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    QCOMPARE(Box(form, i), i <= 3 ? QString() : boxesBefore.at(i));
  }
  QCOMPARE(form.Label1[0]->text(), PaddedName(form, 0));
  QCOMPARE(form.Text2->text(), text2);
  QCOMPARE(form.Text6->text(), text6);
  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: 12"));
  QCOMPARE(HighlightedBoxes(form), QList<int>{6});
  QCOMPARE(CheckedRadios(form), QList<int>{6});
  QCOMPARE(ChartValues(form), chartBefore);
  QCOMPARE(form.store().recordCount, 12);
}

void Form1Test::clearShowsSlotOneAndKeepsTheChart() {
  Bench bench;
  Form1& form = bench.form;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  form.navigator().setPosition(5);
  QTest::mouseClick(form.Option1[17], Qt::LeftButton);

  QTest::mouseClick(form.Command1, Qt::LeftButton);

  QCOMPARE(form.Text3->toPlainText(), QString());
  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: 0"));
  QCOMPARE(form.Text2->text(), QStringLiteral("#1 / 0"));
  QCOMPARE(Box(form, 0), QStringLiteral("10"));  // slot 1 still holds the file's first record
  QCOMPARE(HighlightedBoxes(form), QList<int>{0});
  QCOMPARE(CheckedRadios(form), QList<int>{});
  QCOMPARE(form.Frame1->title(), PaddedName(form, 0));
  QCOMPARE(ChartValues(form).size(), 12);  // the old plot stays
  QCOMPARE(ChartValues(form).first(), 1.25);
  QVERIFY(form.outputs() == OutputNames::ForText());

  const QByteArrayList report = Lines(ReadFile(bench.path("temp.info")));
  QCOMPARE(report.size(), 34);
  QCOMPARE(report.at(3), SysLine(1).mid(7));
  const QByteArrayList csv = Lines(ReadFile(bench.path("temp_syst.csv")));
  QCOMPARE(csv.size(), 1);
  QVERIFY(csv.first().startsWith("Time               ;"));
}

void Form1Test::radioBeforeAnyLoadShowsZerosAndWritesNothing() {
  Bench bench;
  Form1& form = bench.form;
  QTest::mouseClick(form.Option1[3], Qt::LeftButton);

  QCOMPARE(form.Text2->text(), QStringLiteral("#1 / 0"));
  QCOMPARE(HighlightedBoxes(form), QList<int>{3});
  QCOMPARE(CheckedRadios(form), QList<int>{3});
  QCOMPARE(Box(form, 0), QStringLiteral("0"));
  QCOMPARE(Box(form, 4), QStringLiteral("PROC"));
  QCOMPARE(Box(form, 6), QStringLiteral("0.00"));
  QCOMPARE(Box(form, 17), QStringLiteral("0"));
  QCOMPARE(form.Text4->text(), QStringLiteral("00 hr 00 min 00 sec"));
  QCOMPARE(form.Frame1->title(), PaddedName(form, 3));
  QVERIFY(!form.HScroll1->isEnabled());
  QVERIFY(QDir(bench.dir.path()).isEmpty());
}

void Form1Test::navigatorMovedToZeroShowsNoRecord() {
  Bench bench;
  Form1& form = bench.form;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  form.navigator().setPosition(5);
  QTest::mouseClick(form.Command1, Qt::LeftButton);
  QCOMPARE(form.Text2->text(), QStringLiteral("#1 / 0"));
  QFile::remove(bench.path("temp.info"));
  form.Text1[0]->setText(QStringLiteral("untouched"));

  form.HScroll1->triggerAction(QAbstractSlider::SliderToMaximum);
  QCOMPARE(form.Text2->text(), QStringLiteral("#0 / 0"));
  QCOMPARE(Box(form, 0), QStringLiteral("untouched"));
  QVERIFY(!QFile::exists(bench.path("temp.info")));

  form.HScroll1->triggerAction(QAbstractSlider::SliderToMinimum);
  QCOMPARE(form.Text2->text(), QStringLiteral("#1 / 0"));
  QCOMPARE(Box(form, 0), QStringLiteral("10"));
  QVERIFY(QFile::exists(bench.path("temp.info")));
}

// The report start written after a paste load stays when no record follows it: the
// navigator sits at 0 (#0 / 0), so the load shows none.
void Form1Test::pasteWithTheNavigatorAtZeroLeavesTheReportStart() {
  Bench bench;
  Form1& form = bench.form;
  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  QTest::mouseClick(form.Command1, Qt::LeftButton);
  form.HScroll1->triggerAction(QAbstractSlider::SliderToMaximum);
  QCOMPARE(form.Text2->text(), QStringLiteral("#0 / 0"));
  QFile::remove(bench.path("temp.info"));
  QFile::remove(bench.path("temp_syst.csv"));

  form.Text3->setPlainText(QStringLiteral("chatter without a frame"));

  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: 0"));
  QCOMPARE(form.Text2->text(), QStringLiteral("#0 / 0"));
  const QByteArrayList report = Lines(ReadFile(bench.path("temp.info")));
  QCOMPARE(report.size(), 3);
  QCOMPARE(report.at(0),
           QByteArray("ORMIS-4 (VANTRE) Telemetry Decoder   ORMIS-4 Ground Software Team"));
  QCOMPARE(report.at(1), QByteArray(61, '='));
  QCOMPARE(report.at(2), QByteArray());
  QVERIFY(!QFile::exists(bench.path("temp_syst.csv")));
}

void Form1Test::axisThinningAt200IsKeptAfterSmallLoad() {
  Bench bench;
  Form1& form = bench.form;
  bench.openThroughMenu(bench.writeLog("big.txt", Capture(200)));
  QStringList every10th;
  for (int row = 1; row <= 200; row += 10) every10th << QString::number(row);
  QCOMPARE(form.chart().categoryAxis()->categoriesLabels(), every10th);

  bench.openThroughMenu(bench.writeLog("small.txt", Capture(10)));
  QCOMPARE(ChartValues(form).size(), 10);
  QCOMPARE(form.chart().categoryAxis()->categoriesLabels(), QStringList{QStringLiteral("1")});
  QCOMPARE(form.chart().labelStep(), 10);
}

void Form1Test::pasteBoxReloadsAtEveryKeystroke() {
  Bench bench;
  Form1& form = bench.form;
  QTest::mouseClick(form.Command1, Qt::LeftButton);

  // Each key runs the load again: the count and the shown value follow the typing.
  const QList<QPair<char, QString>> steps = {{'s', "SYST: 0"}, {'y', "SYST: 0"}, {'s', "SYST: 0"},
                                             {' ', "SYST: 1"}, {'4', "SYST: 1"}, {'2', "SYST: 1"}};
  for (const auto& [key, count] : steps) {
    QTest::keyClick(form.Text3, key);
    QCOMPARE(form.Label4->text(), count);
  }
  QCOMPARE(Box(form, 0), QStringLiteral("42"));
  QCOMPARE(form.Text6->text(), QStringLiteral("SYS 42"));
  QTest::keyClick(form.Text3, Qt::Key_Backspace);
  QCOMPARE(Box(form, 0), QStringLiteral("4"));
  QVERIFY(ReadFile(bench.path("temp.info")).contains("\r\nSYS 4\r\n"));

  QTest::keyClicks(form.Text3, QStringLiteral("7"));
  QTest::keyClick(form.Text3, Qt::Key_Return);
  QTest::keyClicks(form.Text3, QStringLiteral("sys 8"));
  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: 2"));
  QCOMPARE(form.Text2->text(), QStringLiteral("#1 / 2"));
}

void Form1Test::pasteBoxCountsItsLines_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<int>("records");
  QTest::addRow("empty box") << QString() << 0;
  QTest::addRow("the prompt text") << QStringLiteral("... paste telemetry here\r\n") << 0;
  QTest::addRow("two lines by CR LF") << QStringLiteral("SYS 1\r\nSYS 2") << 2;
  // The box turns a lone LF or CR into a line break of its own, so each shown line counts.
  QTest::addRow("two lines by LF") << QStringLiteral("SYS 1\nSYS 2") << 2;
  QTest::addRow("two lines by CR") << QStringLiteral("SYS 1\rSYS 2") << 2;
  QTest::addRow("two lines by a line separator")
      << QStringLiteral("SYS 1") + QChar(QChar::LineSeparator) + QStringLiteral("SYS 2") << 2;
  QTest::addRow("marker without blank") << QStringLiteral("SYS\r\nSYS1 2") << 0;
  QTest::addRow("lower case and chatter") << QStringLiteral("x\r\nab sys 3\r\n\r\n") << 1;
}

void Form1Test::pasteBoxCountsItsLines() {
  QFETCH(QString, text);
  QFETCH(int, records);
  Bench bench;
  Form1& form = bench.form;
  // Setting the text runs the load before it returns, and once: Qt reports one change.
  QSignalSpy changes(form.Text3, &QPlainTextEdit::textChanged);
  form.Text3->setPlainText(text);
  QCOMPARE(changes.count(), 1);
  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: %1").arg(records));
  QCOMPARE(form.store().recordCount, records);
  QCOMPARE(form.outputs().reportPath, std::string("temp.info"));
}

void Form1Test::everyDisplayRewritesReportAndCsv() {
  Bench bench;
  Form1& form = bench.form;
  QDir(bench.dir.path()).mkdir(QStringLiteral("logs"));
  bench.openThroughMenu(bench.writeLog("logs/pass1.txt", Capture(12)));
  const QString report = bench.path("logs/pass1.info");
  const QString csv = bench.path("logs/pass1_syst.csv");

  for (int position : {3, 7}) {
    QFile::remove(report);
    QFile::remove(csv);
    form.HScroll1->setValue(position - 1);
    QCOMPARE(form.Text2->text(), QStringLiteral("#%1 / 12").arg(position));
    const QByteArrayList lines = Lines(ReadFile(report));
    QCOMPARE(lines.size(), 34);
    QCOMPARE(lines.at(3), SysLine(position).mid(7));
    QCOMPARE(Lines(ReadFile(csv)).size(), 13);
  }
  // The paste box's files go to the current directory, whatever was loaded before.
  form.Text3->setPlainText(QStringLiteral("SYS 5"));
  QVERIFY(ReadFile(bench.path("temp.info")).contains("\r\nSYS 5\r\n"));
  QCOMPARE(Lines(ReadFile(bench.path("temp_syst.csv"))).size(), 2);
}

void Form1Test::unreadableLogKeepsTheRecordsOnScreen_data() {
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("reason");
  QTest::addRow("missing file") << QStringLiteral("missing") << QStringLiteral("No such file");
  QTest::addRow("a folder") << QStringLiteral("folder") << QStringLiteral("Is a directory");
  // These may never end, and a FIFO without a writer would block the open itself.
  QTest::addRow("a FIFO") << QStringLiteral("fifo") << QStringLiteral("not a regular file");
  QTest::addRow("a device") << QStringLiteral("device") << QStringLiteral("not a regular file");
  QTest::addRow("a socket") << QStringLiteral("socket") << QStringLiteral("not a regular file");
}

void Form1Test::unreadableLogKeepsTheRecordsOnScreen() {
  QFETCH(QString, kind);
  QFETCH(QString, reason);
  Bench bench;
  Form1& form = bench.form;
  const QString good = bench.writeLog("pass.txt", Capture(12));
  bench.openThroughMenu(good);
  form.navigator().setPosition(4);
  QStringList boxesBefore;
  for (int i = 0; i < CHANNEL_COUNT; ++i) boxesBefore << Box(form, i);

  QString bad = bench.path(kind + QStringLiteral(".txt"));
  int socketFd = -1;
  if (kind == QLatin1String("folder")) {
    QVERIFY(QDir(bench.dir.path()).mkdir(bad));
  } else if (kind == QLatin1String("fifo")) {
    QCOMPARE(::mkfifo(QFile::encodeName(bad).constData(), 0600), 0);
  } else if (kind == QLatin1String("device")) {
    bad = QStringLiteral("/dev/zero");
  } else if (kind == QLatin1String("socket")) {
    socketFd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(bad);
    QVERIFY(static_cast<std::size_t>(name.size()) < sizeof address.sun_path);
    std::memcpy(address.sun_path, name.constData(), static_cast<std::size_t>(name.size()));
    QCOMPARE(::bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  }
  bench.openThroughMenu(bad);
  if (socketFd >= 0) ::close(socketFd);

  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  const QString& message = bench.prompt.loadErrors.first();
  QVERIFY2(message.contains(bad + QStringLiteral(": ") + reason), qPrintable(message));
  QCOMPARE(bench.prompt.progressUpdates, 0);
  QCOMPARE(form.store().recordCount, 12);
  QVERIFY(form.outputs() == OutputNames::ForLog(good.toStdString()));
  QCOMPARE(form.outputs().reportPath, bench.path("pass.info").toStdString());
  QCOMPARE(form.Text7->text(), good);
  for (int i = 0; i < CHANNEL_COUNT; ++i) QCOMPARE(Box(form, i), boxesBefore.at(i));
  QCOMPARE(form.Text2->text(), QStringLiteral("#4 / 12"));
  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: 12"));
  QCOMPARE(form.cursor().shape(), Qt::ArrowCursor);
}

void Form1Test::logCutShortWhileReadKeepsThePreviousLoad() {
  Bench bench;
  Form1& form = bench.form;
  const QString first = bench.writeLog("first.txt", Capture(12));
  bench.openThroughMenu(first);
  form.navigator().setPosition(2);
  const QByteArray pass = Capture(40, 500);
  const QString second = bench.writeLog("second.txt", pass);

  // Another program truncates the log in the middle of a line while the viewer reads it.
  form.setLoadPieceSize(256);
  bench.prompt.onUpdate = [&](int update) {
    if (update == 2) QFile::resize(second, pass.size() / 2 + 7);
  };
  bench.openThroughMenu(second);

  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  QVERIFY2(bench.prompt.loadErrors.first().contains(second + QStringLiteral(": ")),
           qPrintable(bench.prompt.loadErrors.first()));
  QVERIFY2(bench.prompt.loadErrors.first().contains(QStringLiteral("cut short")),
           qPrintable(bench.prompt.loadErrors.first()));
  QCOMPARE(form.store().recordCount, 12);
  QCOMPARE(form.store().slot(1).value[0], 10.0);
  QCOMPARE(form.store().slot(13).value[0], 0.0);
  QVERIFY(form.outputs() == OutputNames::ForLog(first.toStdString()));
  QCOMPARE(form.Text7->text(), first);
  QCOMPARE(Box(form, 0), QStringLiteral("20"));
  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: 12"));
  QVERIFY(!QFile::exists(bench.path("second.info")));
  QVERIFY(!QFile::exists(bench.path("second_syst.csv")));
}

void Form1Test::cancelledProgressKeepsThePreviousLoad() {
  Bench bench;
  Form1& form = bench.form;
  const QString first = bench.writeLog("first.txt", Capture(12));
  bench.openThroughMenu(first);
  form.navigator().setPosition(2);

  form.setLoadPieceSize(256);
  bench.prompt.cancelAtUpdate = 3;
  bench.openThroughMenu(bench.writeLog("second.txt", Capture(40, 500)));

  QCOMPARE(bench.prompt.progressUpdates, 3);
  QVERIFY(bench.prompt.loadErrors.isEmpty());
  QCOMPARE(form.store().recordCount, 12);
  QCOMPARE(form.store().slot(1).value[0], 10.0);
  QVERIFY(form.outputs() == OutputNames::ForLog(first.toStdString()));
  QCOMPARE(form.Text7->text(), first);
  QCOMPARE(Box(form, 0), QStringLiteral("20"));
  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: 12"));

  // Read in small pieces to the end, the same file loads whole.
  bench.prompt.cancelAtUpdate = -1;
  bench.openThroughMenu(bench.path("second.txt"));
  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: 40"));
  QCOMPARE(Box(form, 0), QStringLiteral("5010"));
}

void Form1Test::whatALoadCannotTakeInIsReported_data() {
  QTest::addColumn<QByteArray>("capture");
  QTest::addColumn<int>("records");
  QTest::addColumn<QString>("notice");
  QTest::addRow("1005 frames")
      << Capture(1005) << 1000
      << QStringLiteral("1005 marked lines: only the first 1000 are kept, 5 are not.");
  QTest::addRow("a line over 1 MiB")
      << Capture(2) + QByteArray(3 << 19, 'x') + "\r\n" + Capture(1, 3) << 3
      << QStringLiteral("1 lines longer than 1 MiB were read only up to there.");
}

void Form1Test::whatALoadCannotTakeInIsReported() {
  QFETCH(QByteArray, capture);
  QFETCH(int, records);
  QFETCH(QString, notice);
  Bench bench;
  Form1& form = bench.form;
  QSignalSpy notices(&form, &Form1::noticeShown);
  bench.openThroughMenu(bench.writeLog("long.txt", capture));

  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: %1").arg(records));
  QCOMPARE(notices.count(), 1);
  QCOMPARE(notices.first().first().toString(), notice);
  QCOMPARE(form.Notice->toolTip(), notice);
  QCOMPARE(ChartValues(form).size(), records);
  QCOMPARE(Lines(ReadFile(bench.path("long_syst.csv"))).size(), records + 1);

  // The next load that takes everything in clears the notice.
  form.Text3->setPlainText(QStringLiteral("SYS 1"));
  QCOMPARE(form.Notice->text(), QString());
  QCOMPARE(notices.count(), 1);
}

void Form1Test::fieldsThatDidNotConvertAreCounted_data() {
  QTest::addColumn<char>("separator");  // the viewer's
  QTest::addColumn<QByteArray>("capture");
  QTest::addColumn<QString>("strip");
  QTest::addColumn<QString>("advice");  // added in the tooltip
  QByteArray pointLines;
  QByteArray commaLines;
  for (int i = 0; i < 4; ++i) {
    pointLines += DecimalLine('.') + "\r\n";
    commaLines += DecimalLine(',') + "\r\n";
  }
  QTest::addRow("every field converts") << ',' << commaLines << QString() << QString();
  QTest::addRow("one field") << ',' << Capture(1) << QStringLiteral("1 field did not convert.")
                             << QString();
  // One decimal field in 17 per frame is not a log written with the other separator.
  QTest::addRow("a few fields, no hint")
      << ',' << Capture(12) << QStringLiteral("12 fields did not convert.") << QString();
  QTest::addRow("log written with '.'")
      << ',' << pointLines
      << QStringLiteral("68 fields did not convert: they use '.' as decimal separator.")
      << QStringLiteral(
             " The viewer reads ',': start it under a regional setting with '.' to "
             "read them.");
  QTest::addRow("log written with ','")
      << '.' << commaLines
      << QStringLiteral("68 fields did not convert: they use ',' as decimal separator.")
      << QStringLiteral(
             " The viewer reads '.': start it under a regional setting with ',' to "
             "read them.");
}

void Form1Test::fieldsThatDidNotConvertAreCounted() {
  QFETCH(char, separator);
  QFETCH(QByteArray, capture);
  QFETCH(QString, strip);
  QFETCH(QString, advice);
  QTemporaryDir dir;
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  Form1 form(NumberFormat{separator}, prompt);
  QSignalSpy notices(&form, &Form1::noticeShown);

  prompt.openAnswer = WriteFile(dir.filePath("pass.txt"), capture);
  form.MenuFileOpen->trigger();
  QCOMPARE(form.Notice->text(), strip);
  QCOMPARE(form.Notice->toolTip(), strip + advice);
  QCOMPARE(notices.count(), strip.isEmpty() ? 0 : 1);
  // The files are written all the same.
  QVERIFY(form.store().recordCount > 0);
  QCOMPARE(Lines(ReadFile(dir.filePath("pass_syst.csv"))).size(), form.store().recordCount + 1);

  // The paste box counts the same way, and a clean load clears the notice.
  form.Text3->setPlainText(QString::fromLatin1(capture));
  QCOMPARE(form.Notice->toolTip(), strip + advice);
  form.Text3->setPlainText(QString::fromLatin1(DecimalLine(separator)));
  QCOMPARE(form.Notice->toolTip(), QString());
}

void Form1Test::regionalSettingWarningStaysInTheNoticeStrip() {
  QTemporaryDir dir;
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  const QString warning = QStringLiteral(
      "LC_ALL=fr_FR.UTF-8 is not an installed regional setting: '.' is used as decimal separator");
  Form1 form(RegionalNumberFormat{NumberFormat{'.'}, warning.toStdString()}, prompt);
  QCOMPARE(form.Notice->text(), warning);
  QCOMPARE(form.Notice->toolTip(), warning);

  // The load's own notice goes first; the setting stays.
  form.Text3->setPlainText(QString::fromLatin1(DecimalLine(',')));
  const QStringList lines = form.Notice->toolTip().split(QLatin1Char('\n'));
  QCOMPARE(lines.size(), 2);
  QVERIFY(lines.first().startsWith(QStringLiteral("17 fields did not convert: they use ','")));
  QCOMPARE(lines.last(), warning);
  QVERIFY(form.Notice->text().startsWith(QStringLiteral("17 fields did not convert")));

  form.Text3->setPlainText(QString::fromLatin1(DecimalLine('.')));
  QCOMPARE(form.Notice->toolTip(), warning);
  QVERIFY(prompt.loadErrors.isEmpty());
}

void Form1Test::nameThatIsNotUtf8OpensByItsBytes() {
  Bench bench;
  Form1& form = bench.form;
  const std::string folder = QFile::encodeName(bench.dir.path()).toStdString();
  const std::string log = folder + "/caf\xE9.txt";
  const QByteArray capture = Capture(3);
  {
    std::ofstream out(log, std::ios::binary);
    out.write(capture.constData(), capture.size());
  }
  form.OpenLogFile(log);
  QVERIFY(bench.prompt.loadErrors.isEmpty());
  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: 3"));
  QVERIFY(form.outputs() == OutputNames::ForLog(log));
  QCOMPARE(form.Text7->text(), bench.dir.path() + QStringLiteral("/caf\\xE9.txt"));
  // The outputs take the log's bytes too.
  QVERIFY(std::filesystem::is_regular_file(folder + "/caf\xE9.info"));
  QVERIFY(std::filesystem::is_regular_file(folder + "/caf\xE9_syst.csv"));

  form.OpenLogFile(folder + "/gone\xE9.txt");
  QCOMPARE(bench.prompt.loadErrors.size(), 1);
  const QString& message = bench.prompt.loadErrors.first();
  QVERIFY2(message.contains(bench.dir.path() + QStringLiteral("/gone\\xE9.txt: ")),
           qPrintable(message));
  QVERIFY(!message.contains(QChar::ReplacementCharacter));
  QVERIFY(form.outputs() == OutputNames::ForLog(log));
}

void Form1Test::unwritableOutputIsReportedOnceUntilAWriteWorks() {
  Bench bench;
  Form1& form = bench.form;
  // A folder where the report should go cannot be replaced by the report.
  QDir dir(bench.dir.path());
  QVERIFY(dir.mkpath(QStringLiteral("pass.info/inner")));
  QSignalSpy notices(&form, &Form1::noticeShown);

  bench.openThroughMenu(bench.writeLog("pass.txt", Capture(12)));
  QCOMPARE(notices.count(), 1);
  QVERIFY(notices.first().first().toString().contains(bench.path("pass.info")));
  QVERIFY(form.Notice->toolTip().contains(bench.path("pass.info")));
  // The display does not depend on the files, and the CSV still goes out.
  QCOMPARE(Box(form, 0), QStringLiteral("10"));
  QCOMPARE(Lines(ReadFile(bench.path("pass_syst.csv"))).size(), 13);

  for (int position = 2; position <= 6; ++position) form.navigator().setPosition(position);
  QTest::mouseClick(form.Option1[8], Qt::LeftButton);
  QCOMPARE(Box(form, 0), QStringLiteral("60"));
  QCOMPARE(notices.count(), 1);

  QVERIFY(QDir(bench.path("pass.info")).removeRecursively());
  form.navigator().setPosition(7);
  QVERIFY(ReadFile(bench.path("pass.info")).contains(SysLine(7).mid(7)));
  QCOMPARE(form.Notice->text(), QString());

  QVERIFY(QFile::remove(bench.path("pass.info")));
  QVERIFY(dir.mkpath(QStringLiteral("pass.info/inner")));
  form.navigator().setPosition(8);
  QCOMPARE(notices.count(), 2);
}

void Form1Test::writingOverTheLogIsRefusedAndReported() {
  Bench bench;
  Form1& form = bench.form;
  // The report of a log named x.info would be the log itself.
  const QByteArray capture = Capture(3);
  const QString log = bench.writeLog("rec.info", capture);
  QSignalSpy notices(&form, &Form1::noticeShown);

  bench.openThroughMenu(log);
  QCOMPARE(form.Label4->text(), QStringLiteral("SYST: 3"));
  QCOMPARE(ReadFile(log), capture);
  QCOMPARE(notices.count(), 1);
  QVERIFY2(notices.first().first().toString().contains(log),
           qPrintable(notices.first().first().toString()));
}

void Form1Test::valuesFollowTheDecimalSeparator() {
  QTemporaryDir dir;
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  Form1 form(NumberFormat{','}, prompt);
  form.Text3->setPlainText(QString::fromLatin1(SysLine(5, ',')));

  QCOMPARE(Box(form, 6), QStringLiteral("5,50"));
  QCOMPARE(Box(form, 17), QStringLiteral("5,25"));
  QTest::mouseClick(form.Option1[17], Qt::LeftButton);
  QCOMPARE(ChartValues(form), QList<double>{5.25});
  QVERIFY(ReadFile(dir.filePath("temp_syst.csv")).contains("5,25;8,00;"));
}

void Form1Test::infoOpensTheAboutBoxModeless() {
  Bench bench;
  Form1& form = bench.form;
  form.show();
  QVERIFY(!form.aboutBox());
  form.MnuInfo->trigger();
  QVERIFY(form.aboutBox());
  QVERIFY(form.aboutBox()->isVisible());
  QVERIFY(!form.aboutBox()->isModal());
  QCOMPARE(QApplication::activeModalWidget(), nullptr);
  QCOMPARE(form.aboutBox()->Label2->text(), QStringLiteral("Version 1.1    (29 Sep 2009)"));

  // The main window goes on working while the box is open.
  QTest::mouseClick(form.Option1[2], Qt::LeftButton);
  QCOMPARE(HighlightedBoxes(form), QList<int>{2});

  // Closing the main window alone leaves the About box open.
  form.close();
  QVERIFY(form.aboutBox()->isVisible());
  form.aboutBox()->close();
}

void Form1Test::exitClosesEveryWindow() {
  Bench bench;
  Form1& form = bench.form;
  form.show();
  form.MnuInfo->trigger();
  QVERIFY(form.aboutBox()->isVisible());
  form.MenuFileExit->trigger();
  QVERIFY(!form.isVisible());
  QVERIFY(!form.aboutBox()->isVisible());
}

ORMIS_UI_TEST_MAIN(Form1Test)
#include "form1_test.moc"
