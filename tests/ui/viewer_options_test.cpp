// SPDX-License-Identifier: GPL-3.0-or-later
#include <QProcess>
#include <QProcessEnvironment>
#include <QtTest>

#include "ormis_version.h"
#include "tests/ui/test_main.h"
#include "ui/session/viewer_options.h"

using namespace ormis;

// Checks the viewer's command line three ways: parsed in process, answered by the built viewer
// with no display, and with toolkit options removed before parsing.
class ViewerOptionsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void commandLineIsRead_data();
  void commandLineIsRead();
  void answersWithoutADisplay_data();
  void answersWithoutADisplay();
  void toolkitOptionsAreSetAside_data();
  void toolkitOptionsAreSetAside();
};

void ViewerOptionsTest::commandLineIsRead_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QString>("log");
  QTest::addColumn<int>("record");   // 0: not given
  QTest::addColumn<int>("channel");  // -1: not given
  QTest::addColumn<QString>("error");
  // With no arguments there is no log, record or channel, and no error.
  QTest::addRow("nothing") << QStringList{} << QString() << 0 << -1 << QString();
  QTest::addRow("a log") << QStringList{"pass.txt"} << "pass.txt" << 0 << -1 << QString();
  // Both the separate form "--record 12" and the joined form "--channel=17" are read.
  QTest::addRow("all three") << QStringList{"--record", "12", "--channel=17", "pass.txt"}
                             << "pass.txt" << 12 << 17 << QString();
  // Channel 0 is accepted because it is the lower end of 0..28, and the record stays at its "not
  // given" marker.
  QTest::addRow("a channel alone")
      << QStringList{"--channel", "0"} << QString() << 0 << 0 << QString();
  // Records count from 1, so 0 is refused like text. The message quotes the argument exactly as it
  // was typed.
  QTest::addRow("record 0") << QStringList{"--record", "0", "p.txt"} << "p.txt" << 0 << -1
                            << "--record takes a record number from 1 on, not '0'.";
  QTest::addRow("record not a number")
      << QStringList{"--record", "five", "p.txt"} << "p.txt" << 0 << -1
      << "--record takes a record number from 1 on, not 'five'.";
  QTest::addRow("channel 29") << QStringList{"--channel", "29"} << QString() << 0 << -1
                              << "--channel takes a channel number from 0 to 28, not '29'.";
  // Written as "--channel=-1" so that -1 is taken as the value and not as another option.
  QTest::addRow("channel -1") << QStringList{"--channel=-1"} << QString() << 0 << -1
                              << "--channel takes a channel number from 0 to 28, not '-1'.";
  QTest::addRow("record without a log") << QStringList{"--record", "3"} << QString() << 3 << -1
                                        << "--record needs a LOG to show the record of.";
  QTest::addRow("two logs") << QStringList{"a.txt", "b.txt"} << QString() << 0 << -1
                            << "Only one LOG can be opened; 2 were given.";
  // "--records" is not taken as "--record", and the error names the option without its dashes.
  QTest::addRow("unknown option") << QStringList{"--records", "3"} << QString() << 0 << -1
                                  << "Unknown option 'records'.";
}

void ViewerOptionsTest::commandLineIsRead() {
  QFETCH(QStringList, arguments);
  QFETCH(QString, log);
  QFETCH(int, record);
  QFETCH(int, channel);
  QFETCH(QString, error);
  QCommandLineParser parser;
  DescribeViewerOptions(parser);
  // The program name is put first, where argv puts it, so that the parser does not take the first
  // real argument as the name.
  const ViewerOptions options =
      ParseViewerOptions(parser, QStringList{QStringLiteral("ormis-viewer")} + arguments);
  QCOMPARE(options.error, error);
  // On error rows the log, record and channel columns are not compared, so the 3 in "record
  // without a log" is never checked.
  if (!error.isEmpty()) return;
  // value_or turns each absent optional into the table's "not given" marker: an empty string, 0 or
  // -1.
  QCOMPARE(options.log.value_or(QString()), log);
  QCOMPARE(options.record.value_or(0), record);
  QCOMPARE(options.channel.value_or(-1), channel);
}

void ViewerOptionsTest::answersWithoutADisplay_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("output");  // a line it prints, on stdout for 0, else stderr
  QTest::addRow("--help") << QStringList{"--help"} << 0
                          << "  --record <N>   Show record <N> of the log (1 on; past its end, "
                             "the last).";
  // Each of the three spellings gets its own row, named after the flag, and each prints the name
  // with kVersion.
  for (const char* version : {"--version", "-V", "-v"}) {
    QTest::addRow("%s", version) << QStringList{QLatin1String(version)} << 0
                                 << QStringLiteral("ormis-viewer ") + QLatin1String(kVersion);
  }
  // Bad input exits with status 2 and prefixes the message with the program name.
  QTest::addRow("bad record") << QStringList{"--record", "x", "pass.txt"} << 2
                              << "ormis-viewer: --record takes a record number from 1 on, not "
                                 "'x'.";
  QTest::addRow("bad channel") << QStringList{"--channel", "30"} << 2
                               << "ormis-viewer: --channel takes a channel number from 0 to "
                                  "28, not '30'.";
  QTest::addRow("unknown option") << QStringList{"--bogus"} << 2
                                  << "ormis-viewer: Unknown option 'bogus'.";
  // Qt's own "-style fusion" is set aside before parsing, so it does not hide the unknown option
  // next to it.
  QTest::addRow("unknown option beside Qt's own")
      << QStringList{"-style", "fusion", "--bogus", "pass.txt"} << 2
      << "ormis-viewer: Unknown option 'bogus'.";
  QTest::addRow("two logs") << QStringList{"a.txt", "b.txt"} << 2
                            << "ormis-viewer: Only one LOG can be opened; 2 were given.";
  QTest::addRow("usage line") << QStringList{"--bogus"} << 2
                              << "Try 'ormis-viewer --help' for the options.";
}

// Where there is no display, QApplication aborts: these must be answered before it starts.
void ViewerOptionsTest::answersWithoutADisplay() {
  QFETCH(QStringList, arguments);
  QFETCH(int, status);
  QFETCH(QString, output);
  // Without these three variables Qt has no platform to open. An abort would fail the NormalExit
  // or status check, so passing shows each answer comes before QApplication.
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    environment.remove(QString::fromLatin1(name));
  }
  QProcess viewer;
  viewer.setProcessEnvironment(environment);
  viewer.start(QStringLiteral(ORMIS_VIEWER_PATH), arguments);
  QVERIFY(viewer.waitForFinished());
  QCOMPARE(viewer.exitStatus(), QProcess::NormalExit);
  QCOMPARE(viewer.exitCode(), status);
  // Status 0 output is read from stdout and anything else from stderr, matching the output column.
  const QString printed = QString::fromLocal8Bit(status == 0 ? viewer.readAllStandardOutput()
                                                             : viewer.readAllStandardError());
  // The expected text must match a whole line, not part of one. On failure the full output is
  // shown.
  QVERIFY2(printed.split(QLatin1Char('\n')).contains(output), qPrintable(printed));
}

void ViewerOptionsTest::toolkitOptionsAreSetAside_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::addColumn<QStringList>("kept");
  QTest::addRow("none") << QStringList{"--record", "3", "p.txt"}
                        << QStringList{"--record", "3", "p.txt"};
  // Options with a value drop their value too, in both single and double dash forms. "-reverse"
  // takes no value and drops alone.
  QTest::addRow("with their values")
      << QStringList{"-platform", "xcb", "--style", "fusion", "-reverse", "p.txt"}
      << QStringList{"p.txt"};
  // Here the value is inside the same argument. "--bogus" is kept so the parser can still refuse
  // it later.
  QTest::addRow("value after =") << QStringList{"-style=fusion", "--platform=offscreen", "--bogus"}
                                 << QStringList{"--bogus"};
  // After "--" nothing is removed, including the "--" itself, so a log may be named like a toolkit
  // option.
  QTest::addRow("a log named like one, after --")
      << QStringList{"--", "-style", "x"} << QStringList{"--", "-style", "x"};
  QTest::addRow("ours are kept") << QStringList{"--channel=2", "-display", ":1", "--version"}
                                 << QStringList{"--channel=2", "--version"};
}

void ViewerOptionsTest::toolkitOptionsAreSetAside() {
  QFETCH(QStringList, arguments);
  QFETCH(QStringList, kept);
  const QString program = QStringLiteral("ormis-viewer");
  // The program name is on both sides, so the check also proves the first element is kept.
  QCOMPARE(WithoutToolkitOptions(QStringList{program} + arguments), QStringList{program} + kept);
}

ORMIS_UI_TEST_MAIN(ViewerOptionsTest)
#include "viewer_options_test.moc"
