// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/window_layout.h"

#include <QApplication>
#include <QChartView>
#include <QEvent>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/chart/overview_chart.h"
#include "ui/window/channel_panel.h"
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

WindowLayout::WindowLayout(QMainWindow& window) : QObject(&window), window_(window) {
  build();
  controls_.client->installEventFilter(this);
}

WindowLayout::~WindowLayout() = default;

bool WindowLayout::eventFilter(QObject* watched, QEvent* event) {
  if (watched == controls_.client && event->type() == QEvent::Resize) spreadExtraRoom();
  return false;
}

void WindowLayout::build() {
  // On a screen shorter than the designed size the chart gives up height, then the content
  // scrolls; on a larger window the chart takes the extra room.
  auto* scroll = new QScrollArea(&window_);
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
  window_.setCentralWidget(scroll);
  MainControls& c = controls_;
  c.client = client;

  topLine_ = new QFrame(client);
  topLine_->setObjectName(QStringLiteral("Line1"));
  topLine_->setGeometry(kTopLine);
  SetBackground(topLine_, QColor(128, 128, 128));

  c.pasteBox = new QPlainTextEdit(client);
  c.pasteBox->setObjectName(QStringLiteral("Text3"));
  c.pasteBox->setGeometry(kPasteBox);
  c.pasteBox->setFont(MonoFont(12));
  c.pasteBox->setLineWrapMode(QPlainTextEdit::NoWrap);
  c.pasteBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  c.pasteBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetBoxColours(c.pasteBox, kPasteGrey);
  // Every key typed here reloads: Tab must move on rather than replace the open log.
  c.pasteBox->setTabChangesFocus(true);
  // The line break after the prompt is the box's second, empty line.
  c.pasteBox->setPlainText(QStringLiteral("... paste telemetry here\n"));

  // The logo comes first so that the Clear button, which overlaps its corner, stays on top.
  logo_ = new QLabel(client);
  logo_->setObjectName(QStringLiteral("Image1"));
  logo_->setGeometry(kLogo);
  logo_->setPixmap(LogoPixmap(logo_->size()));

  c.clearButton = new QPushButton(QStringLiteral("Clear"), client);
  c.clearButton->setObjectName(QStringLiteral("Command1"));
  c.clearButton->setGeometry(kClearButton);

  c.sysLineBox = MakeBox(client, QStringLiteral("Text6"), kSysLine, kWindowGrey, true);

  c.channels = new ChannelPanel(client);
  c.noticeStrip = new NoticeStrip(c.channels->statusFrame());
  // Below the light and temperature sensors, where System Status has a free row.
  c.followLine = MakeLabel(c.channels->statusFrame(), QStringLiteral("FollowIndicator"),
                           TwRect(3840, 2460, 7335, 255), SansFont(11));
  SetTextColour(c.followLine, kCaptionGrey);

  c.graphFrame = MakeFrame(client, "Frame1", QStringLiteral("Graph"), kGraphFrame);
  c.chartView = new QChartView(c.graphFrame);
  // The charts of the frame stand one above the other in its chart area and share its height;
  // the detail chart is the first.
  chartStack_ = std::make_unique<QVBoxLayout>();
  chartStack_->setContentsMargins(0, 0, 0, 0);
  chartStack_->setSpacing(Tw(60));
  chartStack_->addWidget(c.chartView, kChartStretch);
  c.chartView->setObjectName(QStringLiteral("MSChart1"));
  c.chartView->setGeometry(kChart);
  c.chartView->setFont(SansFont(11));
  c.chartView->setToolTip(QStringLiteral("graphical value"));
  c.chartView->setFrameShape(QFrame::NoFrame);
  c.overviewChart = new OverviewChart(c.graphFrame);
  c.overviewChart->hide();
  chartStack_->addWidget(c.overviewChart, kOverviewStretch);
  chartStack_->setGeometry(kChart);
  c.chartStack = chartStack_.get();

  // c.pathStrip is narrower and c.positionBox wider than first drawn, so "#1000 / 1000" fits.
  c.pathStrip =
      MakeBox(client, QStringLiteral("Text7"), kPathStrip, kWindowGrey, false, kCaptionGrey);
  c.pathStrip->setFrame(false);
  c.positionBox = MakeBox(client, QStringLiteral("Text2"), kPositionBox, kWindowGrey, true,
                          QApplication::palette("QMenu").color(QPalette::WindowText));
  c.positionBox->setFrame(false);
  c.positionBox->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  // A long capture's numbers need more room than its designed width holds.
  connect(c.positionBox, &QLineEdit::textChanged, this, &WindowLayout::placeNavigatorRow);

  c.navigatorBar = new QScrollBar(Qt::Horizontal, client);
  c.navigatorBar->setObjectName(QStringLiteral("HScroll1"));
  c.navigatorBar->setGeometry(kNavigator);
  c.navigatorBar->setFocusPolicy(Qt::StrongFocus);
}

QSize WindowLayout::designedSize() const {
  return kClientSize + QSize(0, window_.menuBar()->sizeHint().height());
}

void WindowLayout::letChartGiveWay() {
  controls_.client->setMinimumSize(kClientSize - QSize(0, kChartGivesUp));
}

QSize WindowLayout::extraRoom() const {
  const QSize extra = controls_.client->size() - kClientSize;
  return QSize(std::max(0, extra.width()), std::max(-kChartGivesUp, extra.height()));
}

void WindowLayout::spreadExtraRoom() {
  const QSize extra = extraRoom();
  const int dw = extra.width();
  const int dh = extra.height();
  topLine_->setGeometry(kTopLine.adjusted(0, 0, dw, 0));
  controls_.pasteBox->setGeometry(kPasteBox.adjusted(0, 0, dw, 0));
  controls_.clearButton->setGeometry(kClearButton.translated(dw, 0));
  logo_->setGeometry(kLogo.translated(dw, 0));
  controls_.sysLineBox->setGeometry(kSysLine.adjusted(0, 0, dw, 0));
  controls_.channels->spread(dw);
  controls_.graphFrame->setGeometry(kGraphFrame.adjusted(0, 0, dw, dh));
  chartStack_->setGeometry(kChart.adjusted(0, 0, dw, dh));
  placeNavigatorRow();
}

void WindowLayout::placeNavigatorRow() {
  const QSize extra = extraRoom();
  const int dw = extra.width();
  const int dh = extra.height();
  // The box keeps the width its counts need at the largest position, so that it does not
  // jump while the user steps; the path strip to its left gives up the room.
  const QString count = controls_.positionBox->text().section(QStringLiteral(" / "), 1);
  const QString widest = QStringLiteral("#%1 / %1").arg(count);
  // QLineEdit's margins and cursor, with a little to spare.
  const int needed = controls_.positionBox->fontMetrics().horizontalAdvance(widest) + 10;
  const int grown = std::max(0, needed - kPositionBox.width());
  const QRect box = kPositionBox.translated(dw, dh);
  controls_.positionBox->setGeometry(box.adjusted(-grown, 0, 0, 0));
  controls_.pathStrip->setGeometry(kPathStrip.translated(0, dh).adjusted(0, 0, dw - grown, 0));
  controls_.navigatorBar->setGeometry(kNavigator.translated(dw, dh));
}

}  // namespace ormis
