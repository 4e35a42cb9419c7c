// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's controls: where each one stands, its caption, colours and font. Places and
// sizes are in twips, whole numbers finer than pixels that Tw() scales to the screen.
#include <QApplication>
#include <QChartView>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/chart/overview_chart.h"
#include "ui/window/channel_panel.h"
#include "ui/window/follow_indicator.h"
#include "ui/window/main_window.h"
#include "ui/window/notice_strip.h"
#include "ui/window/widget_look.h"

namespace ormis {
namespace {

// Where the controls that take a larger window's extra room stand at the designed size.
constexpr QSize kClientSize(Tw(11490), Tw(11085));
constexpr QRect kTopLine(0, 0, Tw(11520), 1);
constexpr QRect kPasteBox = TwRect(120, 120, 8655, 2055);
constexpr QRect kClearButton = TwRect(8880, 120, 615, 375);
constexpr QRect kLogo = TwRect(9360, 0, 2145, 2145);
constexpr QRect kSysLine = TwRect(120, 2205, 11295, 360);
constexpr QRect kGraphFrame = TwRect(120, 6840, 11295, 3735);
// The chart area of Frame1. The overview of a capture longer than the range shown takes its
// lower part; a capture shown whole leaves it to the chart alone, as designed.
constexpr QRect kChart = TwRect(120, 240, 11055, 3375);
// On a screen shorter than the design the chart area gives up its height first, down to
// this; below it the content scrolls, so the chart stays readable.
constexpr int kSmallestChartHeight = Tw(2250);
constexpr int kChartGivesUp = kChart.height() - kSmallestChartHeight;
// Its share of the area's height against the chart's: 60 of 225 pixels at the designed size.
constexpr int kChartStretch = 11;
constexpr int kOverviewStretch = 4;
constexpr QRect kPathStrip = TwRect(120, 10680, 8655, 255);
// Text2 is wider than first drawn, and Text7 narrower, so "#1000 / 1000" fits.
constexpr QRect kPositionBox = TwRect(8880, 10680, 1215, 285);
constexpr QRect kNavigator = TwRect(10200, 10680, 1215, 375);

}  // namespace

void MainWindow::buildControls() {
  // On a screen shorter than the designed size the chart gives up height, then the content
  // scrolls; on a larger window the chart takes the extra room.
  auto* scroll = new QScrollArea(this);
  scroll->setObjectName(QStringLiteral("Form1Scroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  SetBackground(scroll->viewport(), kWindowGrey);
  auto* client = new QWidget;
  client->setObjectName(QStringLiteral("Form1Client"));
  client->setMinimumSize(kClientSize);
  client->resize(kClientSize);
  client->setFont(SansFont(11));
  SetBackground(client, kWindowGrey);
  scroll->setWidget(client);
  setCentralWidget(scroll);
  client_ = client;

  topLine_ = new QFrame(client);
  topLine_->setObjectName(QStringLiteral("Line1"));
  topLine_->setGeometry(kTopLine);
  SetBackground(topLine_, QColor(128, 128, 128));

  pasteBox_ = new QPlainTextEdit(client);
  pasteBox_->setObjectName(QStringLiteral("Text3"));
  pasteBox_->setGeometry(kPasteBox);
  pasteBox_->setFont(MonoFont(12));
  pasteBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
  pasteBox_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  pasteBox_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetBoxColours(pasteBox_, kPasteGrey);
  // Every key typed here reloads: Tab must move on rather than replace the open log.
  pasteBox_->setTabChangesFocus(true);
  // The line break after the prompt is the box's second, empty line.
  pasteBox_->setPlainText(QStringLiteral("... paste telemetry here\n"));

  // The logo comes first so that the Clear button, which overlaps its corner, stays on top.
  logo_ = new QLabel(client);
  logo_->setObjectName(QStringLiteral("Image1"));
  logo_->setGeometry(kLogo);
  logo_->setPixmap(LogoPixmap(logo_->size()));

  clearButton_ = new QPushButton(QStringLiteral("Clear"), client);
  clearButton_->setObjectName(QStringLiteral("Command1"));
  clearButton_->setGeometry(kClearButton);

  sysLineBox_ = MakeBox(client, QStringLiteral("Text6"), kSysLine, kWindowGrey, true);

  channels_ = new ChannelPanel(client);
  noticeStrip_ = new NoticeStrip(channels_->statusFrame());
  // Below the light and temperature sensors, where System Status has a free row.
  QLabel* follow = MakeLabel(channels_->statusFrame(), QStringLiteral("FollowIndicator"),
                             TwRect(3840, 2460, 7335, 255), SansFont(11));
  SetTextColour(follow, kCaptionGrey);
  followIndicator_ = new FollowIndicator(*follow, *session_);

  graphFrame_ = MakeFrame(client, "Frame1", QStringLiteral("Graph"), kGraphFrame);
  chartView_ = new QChartView(graphFrame_);
  // The charts of the frame stand one above the other in its chart area and share its height;
  // the detail chart is the first.
  chartStack_ = std::make_unique<QVBoxLayout>();
  chartStack_->setContentsMargins(0, 0, 0, 0);
  chartStack_->setSpacing(Tw(60));
  chartStack_->addWidget(chartView_, kChartStretch);
  chartView_->setObjectName(QStringLiteral("MSChart1"));
  chartView_->setGeometry(kChart);
  chartView_->setFont(SansFont(11));
  chartView_->setToolTip(QStringLiteral("graphical value"));
  chartView_->setFrameShape(QFrame::NoFrame);
  overviewChart_ = new OverviewChart(graphFrame_);
  overviewChart_->hide();
  chartStack_->addWidget(overviewChart_, kOverviewStretch);
  chartStack_->setGeometry(kChart);

  // pathStrip_ is narrower and positionBox_ wider than first drawn, so "#1000 / 1000" fits.
  pathStrip_ =
      MakeBox(client, QStringLiteral("Text7"), kPathStrip, kWindowGrey, false, kCaptionGrey);
  pathStrip_->setFrame(false);
  positionBox_ = MakeBox(client, QStringLiteral("Text2"), kPositionBox, kWindowGrey, true,
                         QApplication::palette("QMenu").color(QPalette::WindowText));
  positionBox_->setFrame(false);
  positionBox_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A long capture's numbers need more room than its designed width holds.
  connect(positionBox_, &QLineEdit::textChanged, this, &MainWindow::placeNavigatorRow);

  navigatorBar_ = new QScrollBar(Qt::Horizontal, client);
  navigatorBar_->setObjectName(QStringLiteral("HScroll1"));
  navigatorBar_->setGeometry(kNavigator);
  navigatorBar_->setFocusPolicy(Qt::StrongFocus);
}

QSize MainWindow::designedSize() const {
  return kClientSize + QSize(0, menuBar()->sizeHint().height());
}

QSize MainWindow::smallestSize() const {
  return designedSize() - QSize(0, kChartGivesUp);
}

void MainWindow::letChartGiveWay() {
  client_->setMinimumSize(kClientSize - QSize(0, kChartGivesUp));
}

QSize MainWindow::extraRoom() const {
  const QSize extra = client_->size() - kClientSize;
  return QSize(std::max(0, extra.width()), std::max(-kChartGivesUp, extra.height()));
}

void MainWindow::spreadExtraRoom() {
  const QSize extra = extraRoom();
  const int dw = extra.width();
  const int dh = extra.height();
  topLine_->setGeometry(kTopLine.adjusted(0, 0, dw, 0));
  pasteBox_->setGeometry(kPasteBox.adjusted(0, 0, dw, 0));
  clearButton_->setGeometry(kClearButton.translated(dw, 0));
  logo_->setGeometry(kLogo.translated(dw, 0));
  sysLineBox_->setGeometry(kSysLine.adjusted(0, 0, dw, 0));
  channels_->spread(dw);
  graphFrame_->setGeometry(kGraphFrame.adjusted(0, 0, dw, dh));
  chartStack_->setGeometry(kChart.adjusted(0, 0, dw, dh));
  placeNavigatorRow();
}

void MainWindow::placeNavigatorRow() {
  const QSize extra = extraRoom();
  const int dw = extra.width();
  const int dh = extra.height();
  // The box keeps the width its counts need at the largest position, so that it does not
  // jump while the user steps; the path strip to its left gives up the room.
  const QString count = positionBox_->text().section(QStringLiteral(" / "), 1);
  const QString widest = QStringLiteral("#%1 / %1").arg(count);
  // QLineEdit's margins and cursor, with a little to spare.
  const int needed = positionBox_->fontMetrics().horizontalAdvance(widest) + 10;
  const int grown = std::max(0, needed - kPositionBox.width());
  const QRect box = kPositionBox.translated(dw, dh);
  positionBox_->setGeometry(box.adjusted(-grown, 0, 0, 0));
  pathStrip_->setGeometry(kPathStrip.translated(0, dh).adjusted(0, 0, dw - grown, 0));
  navigatorBar_->setGeometry(kNavigator.translated(dw, dh));
}

}  // namespace ormis
