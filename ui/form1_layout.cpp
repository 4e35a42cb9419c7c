// SPDX-License-Identifier: GPL-3.0-or-later
// Form1's controls: where each one stands, its caption, colours and font. Places and sizes
// are in twips, whole numbers finer than pixels that Tw() scales to the screen.
#include <QApplication>
#include <QChartView>
#include <QFrame>
#include <QGroupBox>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <algorithm>

#include "ui/form1.h"
#include "ui/value_box.h"
#include "ui/widget_look.h"

namespace ormis {
namespace {

const QColor kWindowGrey(224, 224, 224);
const QColor kCaptionGrey(64, 64, 64);
const QColor kPasteGrey(240, 240, 240);

// Where the controls that take a larger window's extra room stand at the designed size.
constexpr QSize kClientSize(Tw(11490), Tw(11085));
constexpr QRect kTopLine(0, 0, Tw(11520), 1);
constexpr QRect kSysLine = TwRect(120, 2205, 11295, 360);
constexpr QRect kGraphFrame = TwRect(120, 6840, 11295, 3735);
constexpr QRect kChart = TwRect(120, 240, 11055, 3375);
constexpr QRect kPathStrip = TwRect(120, 10680, 8655, 255);
// Text2 is wider than first drawn, and Text7 narrower, so "#1000 / 1000" fits.
constexpr QRect kPositionBox = TwRect(8880, 10680, 1215, 285);
constexpr QRect kNavigator = TwRect(10200, 10680, 1215, 375);

enum Column { kColumnA, kColumnB, kColumnC };

struct RowPlace {
  int channel;
  bool inMems;  // the MEMS frame rather than System Status
  Column column;
  int top;
};

// In stacking order: within a column the rows overlap by a few pixels, and the lower row
// is drawn over the one above it.
constexpr RowPlace kRowPlaces[] = {
    {0, false, kColumnA, 360},   {1, false, kColumnA, 720},   {2, false, kColumnA, 960},
    {5, false, kColumnB, 960},   {6, false, kColumnC, 960},   {3, false, kColumnA, 1200},
    {7, false, kColumnB, 1200},  {8, false, kColumnC, 1200},  {4, false, kColumnA, 1440},
    {9, false, kColumnB, 1440},  {10, false, kColumnC, 1440}, {11, false, kColumnB, 1680},
    {12, false, kColumnC, 1680}, {18, false, kColumnA, 1800}, {13, false, kColumnB, 1920},
    {14, false, kColumnC, 1920}, {19, false, kColumnA, 2040}, {15, false, kColumnB, 2160},
    {16, false, kColumnC, 2160}, {17, false, kColumnA, 2280}, {20, true, kColumnA, 360},
    {21, true, kColumnB, 360},   {22, true, kColumnC, 360},   {23, true, kColumnA, 600},
    {24, true, kColumnB, 600},   {25, true, kColumnC, 600},   {26, true, kColumnA, 840},
    {27, true, kColumnB, 840},   {28, true, kColumnC, 840},
};

struct ColumnEdges {
  int radio, name, value, unit;
};

ColumnEdges EdgesOf(bool inMems, Column column) {
  switch (column) {
    case kColumnA:
      return inMems ? ColumnEdges{240, 600, 2520, 3360} : ColumnEdges{120, 480, 2400, 3240};
    case kColumnB:
      return {3840, 4200, 6120, 6960};
    case kColumnC:
      break;
  }
  return {7560, 7920, 9840, 10680};
}

QString Numbered(const char* name, int index) {
  return QStringLiteral("%1_%2").arg(QLatin1String(name)).arg(index);
}

QGroupBox* MakeFrame(QWidget* parent, const char* name, const QString& caption, QRect geometry) {
  auto* frame = new QGroupBox(caption, parent);
  frame->setObjectName(QLatin1String(name));
  frame->setGeometry(geometry);
  frame->setFont(SansFont(11, true));
  SetBackground(frame, kWindowGrey);
  SetTextColour(frame, kCaptionGrey);
  return frame;
}

// Channel labels are black, not the grey of their frame's caption.
QLabel* MakeBlackLabel(QWidget* parent, const QString& name, QRect geometry, const QFont& font) {
  QLabel* label = MakeLabel(parent, name, geometry, font);
  SetTextColour(label, Qt::black);
  return label;
}

void PlaceBox(QLineEdit* box, const QString& name, QRect geometry) {
  box->setObjectName(name);
  box->setGeometry(geometry);
  box->setFont(SansFont(11));
  box->setTextMargins(0, 0, 0, 0);
}

QLineEdit* MakeBox(QWidget* parent, const QString& name, QRect geometry, const QColor& base,
                   bool readOnly, const QColor& text = Qt::black) {
  auto* box = new QLineEdit(parent);
  PlaceBox(box, name, geometry);
  box->setReadOnly(readOnly);
  SetBoxColours(box, base, text);
  return box;
}

}  // namespace

void Form1::buildMenus() {
  // Mnemonics, so that Alt+F opens the menu instead of typing into the paste box.
  fileMenu_ = menuBar()->addMenu(QStringLiteral("&File"));
  fileMenu_->setObjectName(QStringLiteral("MnuFile"));
  openAction_ = fileMenu_->addAction(QStringLiteral("&Open"));
  openAction_->setObjectName(QStringLiteral("MenuFileOpen"));
  openAction_->setShortcut(QKeySequence::Open);
  goToAction_ = fileMenu_->addAction(QStringLiteral("&Go to record\u2026"));
  goToAction_->setObjectName(QStringLiteral("MenuFileGoTo"));
  goToAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
  fileMenu_->addSeparator();
  recentEnd_ = fileMenu_->addSeparator();
  exitAction_ = fileMenu_->addAction(QStringLiteral("E&xit"));
  exitAction_->setObjectName(QStringLiteral("MenuFileExit"));
  // "Info" is a command of its own on the menu bar, not a menu.
  infoAction_ = menuBar()->addAction(QStringLiteral("&Info"));
  infoAction_->setObjectName(QStringLiteral("MnuInfo"));
}

void Form1::buildControls() {
  // On a screen smaller than the designed size the content scrolls; on a larger window the
  // chart takes the extra room.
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
  pasteBox_->setGeometry(TwRect(120, 120, 8655, 2055));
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
  logo_->setGeometry(TwRect(9360, 0, 2145, 2145));
  logo_->setPixmap(LogoPixmap(logo_->size()));

  clearButton_ = new QPushButton(QStringLiteral("Clear"), client);
  clearButton_->setObjectName(QStringLiteral("Command1"));
  clearButton_->setGeometry(TwRect(8880, 120, 615, 375));

  sysLineBox_ = MakeBox(client, QStringLiteral("Text6"), kSysLine, kWindowGrey, true);

  statusFrame_ =
      MakeFrame(client, "Frame2", QStringLiteral("System Status"), TwRect(120, 2640, 11295, 2775));
  elapsedBox_ = MakeBox(statusFrame_, QStringLiteral("Text4"), TwRect(3840, 360, 3015, 285),
                        Qt::white, false);
  countLabel_ = MakeLabel(statusFrame_, QStringLiteral("Label4"), TwRect(7560, 360, 3375, 255),
                          SansFont(11, true));
  SetTextColour(countLabel_, QColor(0, 0, 255));
  // The free strip under the elapsed time and the count, across columns B and C.
  noticeStrip_ =
      MakeLabel(statusFrame_, QStringLiteral("Notice"), TwRect(3840, 660, 7335, 255), SansFont(11));
  SetTextColour(noticeStrip_, QColor(170, 0, 0));

  memsFrame_ = MakeFrame(client, "Frame3", QStringLiteral("MEMS"), TwRect(120, 5520, 11295, 1215));
  buildChannelRows();

  graphFrame_ = MakeFrame(client, "Frame1", QStringLiteral("Graph"), kGraphFrame);
  chartView_ = new QChartView(graphFrame_);
  chartView_->setObjectName(QStringLiteral("MSChart1"));
  chartView_->setGeometry(kChart);
  chartView_->setFont(SansFont(11));
  chartView_->setToolTip(QStringLiteral("graphical value"));
  chartView_->setFrameShape(QFrame::NoFrame);

  // pathStrip_ is narrower and positionBox_ wider than first drawn, so "#1000 / 1000" fits.
  pathStrip_ =
      MakeBox(client, QStringLiteral("Text7"), kPathStrip, kWindowGrey, false, kCaptionGrey);
  pathStrip_->setFrame(false);
  positionBox_ = MakeBox(client, QStringLiteral("Text2"), kPositionBox, kWindowGrey, true,
                         QApplication::palette("QMenu").color(QPalette::WindowText));
  positionBox_->setFrame(false);
  positionBox_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  navigatorBar_ = new QScrollBar(Qt::Horizontal, client);
  navigatorBar_->setObjectName(QStringLiteral("HScroll1"));
  navigatorBar_->setGeometry(kNavigator);
  navigatorBar_->setFocusPolicy(Qt::StrongFocus);
}

void Form1::buildChannelRows() {
  // The temperature sensors have the shortest names and the narrowest labels.
  for (const RowPlace& place : kRowPlaces) {
    const int i = place.channel;
    QGroupBox* frame = place.inMems ? memsFrame_ : statusFrame_;
    const ColumnEdges x = EdgesOf(place.inMems, place.column);
    const auto index = static_cast<std::size_t>(i);

    channelRadios_[index] = new QRadioButton(frame);
    channelRadios_[index]->setObjectName(Numbered("Option1", i));
    channelRadios_[index]->setGeometry(TwRect(x.radio, place.top, 255, 255));

    const int nameWidth = kChannelTable[index].field == FieldKind::HexDiv256 ? 1695 : 1815;
    nameLabels_[index] = MakeBlackLabel(frame, Numbered("Label1", i),
                                        TwRect(x.name, place.top, nameWidth, 255), SansFont(11));

    valueBoxes_[index] = new ValueBox(frame);
    PlaceBox(valueBoxes_[index], Numbered("Text1", i),
             TwRect(x.value, place.top, i == 0 ? 1095 : 735, 285));

    // Channel 0's wider box would hide a unit label at the column's edge: it sits right
    // after the box instead.
    const QRect unit =
        i == 0 ? TwRect(3510, place.top, 330, 255) : TwRect(x.unit, place.top, 375, 255);
    unitLabels_[index] = MakeBlackLabel(frame, Numbered("Label2", i), unit, SansFont(11));
  }
}

QSize Form1::designedSize() const {
  return kClientSize + QSize(0, menuBar()->sizeHint().height());
}

void Form1::spreadExtraRoom() {
  const QSize extra = (client_->size() - kClientSize).expandedTo(QSize(0, 0));
  const int dw = extra.width();
  const int dh = extra.height();
  topLine_->setGeometry(kTopLine.adjusted(0, 0, dw, 0));
  sysLineBox_->setGeometry(kSysLine.adjusted(0, 0, dw, 0));
  graphFrame_->setGeometry(kGraphFrame.adjusted(0, 0, dw, dh));
  chartView_->setGeometry(kChart.adjusted(0, 0, dw, dh));
  pathStrip_->setGeometry(kPathStrip.translated(0, dh).adjusted(0, 0, dw, 0));
  positionBox_->setGeometry(kPositionBox.translated(dw, dh));
  navigatorBar_->setGeometry(kNavigator.translated(dw, dh));
}

}  // namespace ormis
