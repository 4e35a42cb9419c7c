// SPDX-License-Identifier: GPL-3.0-or-later
#include <QChartView>
#include <QCoreApplication>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTemporaryDir>
#include <QtTest>
#include <cstdlib>
#include <vector>

#include "tests/ui/test_main.h"
#include "tests/ui/ui_fixtures.h"
#include "tests/ui/window_bench.h"
#include "ui/window/about_box.h"
#include "ui/window/main_window.h"
#include "ui/window/notice_strip.h"
#include "ui/window/record_navigator.h"
#include "ui/window/value_box.h"
#include "ui/window/widget_look.h"

using namespace ormis;
using namespace ormis::testing;

namespace {

QRect Twips(int left, int top, int width, int height) {
  return QRect(left / 15, top / 15, width / 15, height / 15);
}

// Text fits only if it is drawn in the fonts the layout was made for.
bool LayoutFontsPresent() {
  return QFontInfo(QFont(QStringLiteral("Liberation Sans"))).family() ==
         QStringLiteral("Liberation Sans");
}

void CheckTextFits(const QList<QLabel*>& labels) {
  for (const QLabel* label : labels) {
    const int needed = QFontMetrics(label->font()).horizontalAdvance(label->text().trimmed());
    QVERIFY2(needed <= label->width(), qPrintable(QStringLiteral("%1 \"%2\" needs %3 px of %4")
                                                      .arg(label->objectName(), label->text())
                                                      .arg(needed)
                                                      .arg(label->width())));
  }
}

QString ScreenshotPath(const QString& name) {
  return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

}  // namespace

class WindowLookTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void controlsKeepTheirPlacesApart();
  void mainWindowHasItsMenusAndCanBeMaximised();
  void windowIsPlacedWhollyOnTheScreen_data();
  void windowIsPlacedWhollyOnTheScreen();
  void largerWindowGivesTheChartTheRoom();
  void labelsAndValuesFitTheirBoxes();
  void positionBoxWidensForALongCapture_data();
  void positionBoxWidensForALongCapture();
  void aboutBoxShowsTitleVersionAndLogo();
  void aboutBoxShowsOnlyTheContactsItWasGiven();
  void screenshotsOfBothWindows();
  void noticeStripStates();
  void longNoticeIsCutAtAWord_data();
  void longNoticeIsCutAtAWord();
};

// The layout's faults a user sees: a control pushed into its neighbour, out of its frame, or
// out of its row. Checked as relations between the controls, so the test does not restate
// the layout's numbers.
void WindowLookTest::controlsKeepTheirPlacesApart() {
  FakePrompt prompt;
  MainWindow form(NumberFormat{'.'}, prompt);
  const WindowControls ui(form);
  const auto rect = [&form](const char* name) {
    auto* widget = form.findChild<QWidget*>(QString::fromLatin1(name));
    return widget ? widget->geometry() : QRect();
  };
  auto* client = Child<QWidget>(form, QStringLiteral("Form1Client"));
  // The bands of the client, top to bottom, each below the one before.
  const std::vector<std::vector<const char*>> bands = {
      {"Text3", "Command1", "Image1"}, {"Text6"}, {"Frame2"}, {"Frame3"}, {"Frame1"},
      {"Text7", "Text2", "HScroll1"}};
  int above = 0;
  for (const auto& band : bands) {
    int bottom = 0;
    for (const char* name : band) {
      const QRect r = rect(name);
      QVERIFY2(r.isValid(), name);
      // The logo's twips round to a pixel past the right edge, which shows nothing.
      QVERIFY2(client->rect().adjusted(0, 0, 1, 0).contains(r), name);
      QVERIFY2(r.top() >= above, name);
      bottom = std::max(bottom, r.bottom() + 1);
    }
    above = bottom;
  }
  // Side by side in a band, nothing overlaps but the Clear button on the logo's corner.
  QVERIFY(!rect("Text3").intersects(rect("Command1")));
  QVERIFY(!rect("Text7").intersects(rect("Text2")));
  QVERIFY(!rect("Text2").intersects(rect("HScroll1")));

  // Every channel's row: radio, name, value box and unit, left to right on one line, inside
  // its frame, and clear of the controls beside it and of the rows above and below.
  for (const QString& frameName : {QStringLiteral("Frame2"), QStringLiteral("Frame3")}) {
    auto* frame = Child<QWidget>(form, frameName);
    const QList<QWidget*> parts = frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* part : parts) {
      if (!part->isVisibleTo(frame)) continue;
      QVERIFY2(frame->rect().contains(part->geometry()), qPrintable(part->objectName()));
      for (QWidget* other : parts) {
        if (other == part || !other->isVisibleTo(frame)) continue;
        // Rows stand closer than a control is tall: controls of one row must not meet, and
        // controls of different rows must be a row apart.
        const QRect a = part->geometry();
        const QRect b = other->geometry();
        const int dy = std::abs(a.center().y() - b.center().y());
        const QString pair = part->objectName() + QStringLiteral(" and ") + other->objectName();
        if (dy < 8) {
          QVERIFY2(a.right() < b.left() || b.right() < a.left(), qPrintable(pair + " meet"));
        } else if (a.left() <= b.right() && b.left() <= a.right()) {
          QVERIFY2(dy >= 12, qPrintable(pair + " are not a row apart"));
        }
      }
    }
  }
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const auto part = [&](const char* stem) {
      auto* widget =
          form.findChild<QWidget*>(QStringLiteral("%1_%2").arg(QLatin1String(stem)).arg(i));
      return widget ? widget->geometry() : QRect();
    };
    const QRect radio = part("Option1"), name = part("Label1"), box = part("Text1"),
                unit = part("Label2");
    const QString row = QStringLiteral("channel %1").arg(i);
    QVERIFY2(radio.isValid() && name.isValid() && box.isValid() && unit.isValid(), qPrintable(row));
    QVERIFY2(radio.right() < name.left() && name.right() < box.left() && box.right() < unit.left(),
             qPrintable(row));
    for (const QRect& r : {name, box, unit})
      QVERIFY2(std::abs(r.center().y() - radio.center().y()) <= 3, qPrintable(row));
  }
}

void WindowLookTest::mainWindowHasItsMenusAndCanBeMaximised() {
  FakePrompt prompt;
  MainWindow form(NumberFormat{'.'}, prompt);
  const WindowControls ui(form);
  // Before it is placed on a screen, the window has the designed size.
  QCOMPARE(Child<QWidget>(form, QStringLiteral("Form1Client"))->size(), QSize(766, 739));
  QCOMPARE(form.size(), QSize(766, 739 + form.menuBar()->sizeHint().height()));
  QVERIFY(form.maximumSize().width() > 766 && form.maximumSize().height() > 800);
  QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
  QVERIFY(form.windowFlags() & Qt::WindowMaximizeButtonHint);
  QCOMPARE(form.windowTitle(), QStringLiteral("ORMIS-4 (VANTRE) Telemetry Decoder"));
  QVERIFY(form.windowIcon().availableSizes().contains(QSize(64, 64)));

  const QList<QAction*> bar = form.menuBar()->actions();
  QCOMPARE(bar.size(), 3);
  QCOMPARE(bar.at(0)->menu(), ui.fileMenu);
  QCOMPARE(bar.at(0)->text(), QStringLiteral("&File"));
  QCOMPARE(bar.at(1)->menu(), Child<QMenu>(form, QStringLiteral("MnuView")));
  QCOMPARE(bar.at(1)->text(), QStringLiteral("&View"));
  QCOMPARE(bar.at(2), ui.infoAction);  // a command on the bar itself, not a menu
  QCOMPARE(ui.infoAction->menu(), nullptr);
  QStringList items;
  for (const QAction* action : ui.fileMenu->actions()) {
    if (!action->isSeparator()) items << action->text();
  }
  QCOMPARE(items,
           (QStringList{"&Open", "&Go to record\u2026", "&Export chart\u2026", "Save &CSV as\u2026",
                        "Save &report as\u2026", "Cop&y record as text", "Load &limits\u2026",
                        "Clear l&imits", "E&xit"}));
  QCOMPARE(ui.fileMenu->actions().first(), ui.openAction);
  QCOMPARE(ui.fileMenu->actions().last(), ui.exitAction);
  QCOMPARE(ui.infoAction->text(), QStringLiteral("&Info"));
  QCOMPARE(ui.chartView->toolTip(), QStringLiteral("graphical value"));
  QCOMPARE(ui.statusFrame->title(), QStringLiteral("System Status"));
  QCOMPARE(ui.memsFrame->title(), QStringLiteral("MEMS"));
}

void WindowLookTest::windowIsPlacedWhollyOnTheScreen_data() {
  QTest::addColumn<QRect>("available");
  QTest::addColumn<QRect>("placed");
  // A window of 766 x 761 in a frame of 4 px with a title bar of 26 px. Room enough: centred at the
  // designed size.
  QTest::addRow("1920 x 1080") << QRect(0, 0, 1920, 1080) << QRect(577, 172, 766, 761);
  // 1920 x 1080 at a scale of 1.5: the height gives way, the title bar stays on the screen.
  QTest::addRow("1280 x 720") << QRect(0, 0, 1280, 720) << QRect(257, 30, 766, 686);
  QTest::addRow("a panel at the top") << QRect(0, 40, 1280, 680) << QRect(257, 70, 766, 646);
  QTest::addRow("narrow, second screen") << QRect(1920, 0, 700, 900) << QRect(1924, 82, 692, 761);
}

void WindowLookTest::windowIsPlacedWhollyOnTheScreen() {
  QFETCH(QRect, available);
  QFETCH(QRect, placed);
  const QMargins frame(4, 30, 4, 4);
  const QRect fitted = FitOnScreen(QSize(766, 761), frame, available);
  QCOMPARE(fitted, placed);
  QVERIFY(available.contains(fitted.marginsAdded(frame)));
}

void WindowLookTest::largerWindowGivesTheChartTheRoom() {
  FakePrompt prompt;
  MainWindow form(NumberFormat{'.'}, prompt);
  const WindowControls ui(form);
  form.resize(form.size() + QSize(200, 150));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // Once more, in case placing it shrank it.
  form.resize(766 + 200, 739 + 150 + form.menuBar()->height());
  QCOMPARE(Child<QWidget>(form, QStringLiteral("Form1Client"))->size(), QSize(966, 889));

  QCOMPARE(ui.graphFrame->geometry(), Twips(120, 6840, 11295, 3735).adjusted(0, 0, 200, 150));
  QCOMPARE(ui.chartView->geometry(), Twips(120, 240, 11055, 3375).adjusted(0, 0, 200, 150));
  QCOMPARE(ui.sysLineBox->geometry(), Twips(120, 2205, 11295, 360).adjusted(0, 0, 200, 0));
  QCOMPARE(ui.navigatorBar->geometry(), Twips(10200, 10680, 1215, 375).translated(200, 150));
  QCOMPARE(ui.positionBox->geometry(), Twips(8880, 10680, 1215, 285).translated(200, 150));
  QCOMPARE(ui.pathStrip->geometry(), Twips(120, 10680, 8655, 255).adjusted(0, 150, 200, 150));
  // The paste box and both channel frames take the width; the logo and Clear keep to the
  // right edge, and the channels' second and third columns spread over the frames.
  QCOMPARE(ui.pasteBox->geometry(), Twips(120, 120, 8655, 2055).adjusted(0, 0, 200, 0));
  QCOMPARE(Child<QWidget>(form, QStringLiteral("Image1"))->geometry(),
           Twips(9360, 0, 2145, 2145).translated(200, 0));
  QCOMPARE(ui.statusFrame->geometry(), Twips(120, 2640, 11295, 2775).adjusted(0, 0, 200, 0));
  QCOMPARE(ui.memsFrame->geometry(), Twips(120, 5520, 11295, 1215).adjusted(0, 0, 200, 0));
  QCOMPARE(ui.valueBoxes[1]->geometry().topLeft(), Twips(2400, 720, 735, 285).topLeft());
  QCOMPARE(ui.valueBoxes[5]->geometry().topLeft(),
           Twips(6120, 960, 735, 285).topLeft() + QPoint(66, 0));
  QCOMPARE(ui.valueBoxes[28]->geometry().topLeft(),
           Twips(9840, 840, 735, 285).topLeft() + QPoint(132, 0));
  QCOMPARE(ui.valueBoxes[28]->width(), 735 / 15);

  // Back to the designed size, the layout is the designed one.
  form.resize(766, 739 + form.menuBar()->height());
  QCOMPARE(ui.chartView->geometry(), Twips(120, 240, 11055, 3375));
  QCOMPARE(ui.navigatorBar->geometry(), Twips(10200, 10680, 1215, 375));
  QCOMPARE(ui.pasteBox->geometry(), Twips(120, 120, 8655, 2055));
  QCOMPARE(ui.valueBoxes[28]->geometry(), Twips(9840, 840, 735, 285));
}

void WindowLookTest::labelsAndValuesFitTheirBoxes() {
  if (!LayoutFontsPresent()) QSKIP("Liberation Sans is not installed; text widths differ");
  QTemporaryDir dir;
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  MainWindow form(NumberFormat{'.'}, prompt);
  const WindowControls ui(form);
  ui.pasteBox->setPlainText(QString::fromLatin1(Capture(1000)));
  form.navigator().setPosition(1000);
  QCOMPARE(ui.positionBox->text(), QStringLiteral("#1000 / 1000"));

  QList<QLabel*> labels(ui.nameLabels.begin(), ui.nameLabels.end());
  labels.append(QList<QLabel*>(ui.unitLabels.begin(), ui.unitLabels.end()));
  labels << ui.countLabel;
  CheckTextFits(labels);

  QList<QLineEdit*> boxes(ui.valueBoxes.begin(), ui.valueBoxes.end());
  boxes << ui.positionBox << ui.elapsedBox;
  for (const QLineEdit* box : boxes) {
    QStyleOptionFrame option;
    option.initFrom(box);
    const int room = box->width() -
                     2 * box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, box) - 4;
    const int needed = QFontMetrics(box->font()).horizontalAdvance(box->text());
    QVERIFY2(needed <= room, qPrintable(QStringLiteral("%1 \"%2\" needs %3 px of %4")
                                            .arg(box->objectName(), box->text())
                                            .arg(needed)
                                            .arg(room)));
  }

  AboutBox about;
  CheckTextFits(about.findChildren<QLabel*>());
}

void WindowLookTest::positionBoxWidensForALongCapture_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("designed");
  QTest::addRow("a short pass") << QStringLiteral("#12 / 12") << true;
  QTest::addRow("a full range") << QStringLiteral("#1000 / 1000") << true;
  QTest::addRow("a day's pass") << QStringLiteral("#119889 / 299724") << false;
  QTest::addRow("the most the viewer counts") << QStringLiteral("#10000000 / 10000000") << false;
  QTest::addRow("a short position of a long capture") << QStringLiteral("#7 / 10000000") << false;
}

void WindowLookTest::positionBoxWidensForALongCapture() {
  if (!LayoutFontsPresent()) QSKIP("Liberation Sans is not installed; text widths differ");
  QFETCH(QString, text);
  QFETCH(bool, designed);
  FakePrompt prompt;
  MainWindow form(NumberFormat{'.'}, prompt);
  const WindowControls ui(form);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  form.resize(766, 739 + form.menuBar()->height());
  ui.positionBox->setText(text);

  QStyleOptionFrame option;
  option.initFrom(ui.positionBox);
  const int room = ui.positionBox->width() -
                   2 * ui.positionBox->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option,
                                                            ui.positionBox) -
                   4;
  // The widest position of the count, so the box keeps its width while the user steps.
  const QString count = text.section(QStringLiteral(" / "), 1);
  QVERIFY(QFontMetrics(ui.positionBox->font())
              .horizontalAdvance(QStringLiteral("#%1 / %1").arg(count)) <= room);
  if (designed) {
    QCOMPARE(ui.positionBox->geometry(), Twips(8880, 10680, 1215, 285));
    QCOMPARE(ui.pathStrip->geometry(), Twips(120, 10680, 8655, 255));
  } else {
    // The room comes from the path strip; the box keeps its right edge and the gap before it.
    QVERIFY(ui.positionBox->width() > 1215 / 15);
    QCOMPARE(ui.positionBox->geometry().right(), Twips(8880, 10680, 1215, 285).right());
    QCOMPARE(ui.positionBox->x() - ui.pathStrip->geometry().right(), 8880 / 15 - 8775 / 15 + 1);
    QCOMPARE(ui.pathStrip->x(), 120 / 15);
  }
  QCOMPARE(ui.navigatorBar->geometry(), Twips(10200, 10680, 1215, 375));

  // A wider window moves the widened box with the navigator, and it stays as wide.
  const int width = ui.positionBox->width();
  form.resize(766 + 200, 739 + 150 + form.menuBar()->height());
  QCOMPARE(ui.positionBox->width(), width);
  QCOMPARE(ui.positionBox->geometry().right(),
           Twips(8880, 10680, 1215, 285).translated(200, 150).right());
  QVERIFY(ui.pathStrip->geometry().right() < ui.positionBox->x());
}

void WindowLookTest::aboutBoxShowsTitleVersionAndLogo() {
  AboutBox about;
  const auto label = [&about](const QString& name) { return Child<QLabel>(about, name); };
  QCOMPARE(about.windowTitle(), QStringLiteral(" Info"));
  QCOMPARE(about.size(), QSize(395, 191));
  QCOMPARE(about.minimumSize(), about.maximumSize());
  QVERIFY(!(about.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
  QCOMPARE(about.palette().color(QPalette::Window), QColor(Qt::white));
  QCOMPARE(label(QStringLiteral("Label2"))->text(), QStringLiteral("Version 1.1    (29 Sep 2009)"));
  QCOMPARE(label(QStringLiteral("Label2"))->parentWidget(),
           Child<QGroupBox>(about, QStringLiteral("Frame1")));
  QCOMPARE(label(QStringLiteral("Label1"))->text(),
           QStringLiteral("ORMIS-4 (Vantre) Telemetry Decoder"));
  QCOMPARE(label(QStringLiteral("Label1"))->palette().color(QPalette::WindowText),
           QColor(0, 0, 64));
  QCOMPARE(label(QStringLiteral("Image1"))->geometry(), Twips(3840, 840, 1935, 1905));
  QVERIFY(!label(QStringLiteral("Image1"))->pixmap().isNull());
}

// The contact lines come from the build's settings, and a setting left empty leaves its line
// out; the rest of the box stands where it stood.
void WindowLookTest::aboutBoxShowsOnlyTheContactsItWasGiven() {
  const struct {
    AboutContacts contacts;
    QString homepage, email;  // the texts shown, empty: no line at all
  } cases[] = {
      {{QStringLiteral("https://ormis.test/"), QStringLiteral("ground@ormis.test")},
       QStringLiteral("ormis.test/"),
       QStringLiteral("ground@ormis.test")},
      {{QString(), QStringLiteral("ground@ormis.test")},
       QString(),
       QStringLiteral("ground@ormis.test")},
      {{QStringLiteral("http://ormis.test"), QString()}, QStringLiteral("ormis.test"), QString()},
      {{}, QString(), QString()},
  };
  for (const auto& c : cases) {
    AboutBox about(nullptr, c.contacts);
    const auto find = [&about](const char* name) {
      return about.findChild<QLabel*>(QLatin1String(name));
    };
    const struct {
      const char *caption, *link;
      QString text, captionText;
    } lines[] = {{"Label6", "Label4", c.homepage, QStringLiteral("Homepage:")},
                 {"Label7", "Label5", c.email, QStringLiteral("e-mail:")}};
    for (const auto& line : lines) {
      QCOMPARE(find(line.link) != nullptr, !line.text.isEmpty());
      QCOMPARE(find(line.caption) != nullptr, !line.text.isEmpty());
      if (line.text.isEmpty()) continue;
      QCOMPARE(find(line.caption)->text(), line.captionText);
      QCOMPARE(find(line.link)->text(), line.text);
      QVERIFY(find(line.link)->font().underline());
      QCOMPARE(find(line.link)->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    }
    QCOMPARE(about.size(), QSize(395, 191));
    QCOMPARE(find("Image1")->geometry(), Twips(3840, 840, 1935, 1905));
  }
  // No reserved example domain is shipped, whatever the build was given.
  const AboutContacts built = BuiltContacts();
  for (const QString& text : {built.homepage, built.email}) {
    QVERIFY2(!text.contains(QRegularExpression(QStringLiteral("example\\.(org|com|net)"))),
             qPrintable(text));
  }
}

void WindowLookTest::screenshotsOfBothWindows() {
  QTemporaryDir dir;
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  MainWindow form(NumberFormat{'.'}, prompt);
  const WindowControls ui(form);
  prompt.openAnswer = WriteFile(dir.filePath(QStringLiteral("pass1.txt")), Capture(60));
  ui.openAction->trigger();
  WaitForLoad(form);
  form.navigator().setPosition(7);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));

  const QImage shot = form.grab().toImage();
  QVERIFY(shot.save(ScreenshotPath(QStringLiteral("form1.png"))));
  // The selected channel's box wears its frame in the picture too, and stays white inside.
  const QLineEdit* box = ui.valueBoxes[0];
  const QPoint onEdge = box->mapTo(&form, QPoint(1, box->height() / 2));
  const QPoint inBox = box->mapTo(&form, QPoint(box->width() - 6, box->height() / 2));
  QCOMPARE(shot.pixelColor(onEdge), SelectionFrameColour());
  QCOMPARE(shot.pixelColor(inBox), QColor(Qt::white));

  AboutBox about;
  about.show();
  QVERIFY(QTest::qWaitForWindowExposed(&about));
  QVERIFY(about.grab().toImage().save(ScreenshotPath(QStringLiteral("form2.png"))));
}

// The strip is one line across columns B and C: long notices are cut in the middle to fit,
// and the whole text is in its tooltip.
void WindowLookTest::noticeStripStates() {
  QTemporaryDir dir;
  CurrentDirScope cwd(dir.path());
  FakePrompt prompt;
  const std::string warning =
      "LC_ALL=fr_FR.UTF-8 is not an installed regional setting: '.' is used as decimal separator";
  MainWindow form(RegionalNumberFormat{NumberFormat{'.'}, warning}, prompt);
  const WindowControls ui(form);
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QRect strip = ui.noticeStrip->geometry().adjusted(-8, -4, 8, 4);

  const auto shoot = [&](const QString& name) {
    const QFontMetrics metrics(ui.noticeStrip->font());
    QVERIFY2(metrics.horizontalAdvance(ui.noticeStrip->text()) <= ui.noticeStrip->width(),
             qPrintable(ui.noticeStrip->text()));
    QVERIFY(ui.statusFrame->grab(strip).save(ScreenshotPath(name)));
  };
  shoot(QStringLiteral("notice_setting.png"));

  QByteArray commaLog;
  for (int i = 0; i < 118; ++i) commaLog += DecimalLine(',') + "\r\n";
  prompt.openAnswer = WriteFile(dir.filePath(QStringLiteral("pass1.txt")), commaLog);
  ui.openAction->trigger();
  WaitForLoad(form);
  QVERIFY(ui.noticeStrip->toolTip().startsWith(QStringLiteral("2006 fields did not convert: ")));
  shoot(QStringLiteral("notice_setting_and_fields.png"));

  MainWindow plain(NumberFormat{'.'}, prompt);
  const WindowControls plainUi(plain);
  plain.show();
  QVERIFY(QTest::qWaitForWindowExposed(&plain));
  plainUi.openAction->trigger();
  WaitForLoad(plain);
  QCOMPARE(plainUi.noticeStrip->toolTip().count(QLatin1Char('\n')), 0);
  QVERIFY(
      plainUi.noticeStrip->toolTip().startsWith(QStringLiteral("2006 fields did not convert: ")));
  QVERIFY(
      plainUi.statusFrame->grab(strip).save(ScreenshotPath(QStringLiteral("notice_fields.png"))));
}

void WindowLookTest::longNoticeIsCutAtAWord_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("shown");  // what a strip as wide as this shows
  QTest::addColumn<QString>("expected");
  const QString more = QStringLiteral(" (more: point here)");
  const QString two = QStringLiteral(
      "1200 marked lines: only the first 1000 are kept, 200 are not.  |  Limits: pass1.limits");
  QTest::addRow("fits") << two << two << two;
  QTest::addRow("whole notices first")
      << two << two.left(two.indexOf(QLatin1Char('|'))) + more
      << QStringLiteral("1200 marked lines: only the first 1000 are kept, 200 are not.") + more;
  const QString sentences = QStringLiteral(
      "3 fields did not convert. 2 lines longer than 1 MiB were read only up to there.");
  QTest::addRow("whole sentences")
      << sentences << QStringLiteral("3 fields did not convert. 2 lines longer than") + more
      << QStringLiteral("3 fields did not convert.") + more;
  QTest::addRow("else after a word")
      << QStringLiteral("12 fields did not convert: they use ','")
      << QStringLiteral("12 fields did no") + more << QStringLiteral("12 fields did") + more;
  QTest::addRow("one long word") << QStringLiteral("/a/very/long/path/without/blanks")
                                 << QStringLiteral("/a/very/long/path/without") << more.trimmed();
}

// Nothing behind an ellipsis: whole notices or sentences, and a pointer to the tooltip.
void WindowLookTest::longNoticeIsCutAtAWord() {
  QFETCH(QString, text);
  QFETCH(QString, shown);
  QFETCH(QString, expected);
  const QFont font = SansFont(11);
  const QFontMetrics metrics(font);
  const int width = metrics.horizontalAdvance(shown) + 1;
  const QString fitted = FitNotices(text, font, width);
  QCOMPARE(fitted, expected);
  QVERIFY(metrics.horizontalAdvance(fitted) <= width);
  QVERIFY(!fitted.contains(QChar(0x2026)));
}

ORMIS_UI_TEST_MAIN(WindowLookTest)
#include "window_look_test.moc"
