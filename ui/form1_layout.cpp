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
#include <QScrollBar>
#include <algorithm>

#include "ui/form1.h"
#include "ui/widget_look.h"

namespace ormis {
namespace {

const QColor kWindowGrey(224, 224, 224);
const QColor kCaptionGrey(64, 64, 64);
const QColor kPasteGrey(240, 240, 240);

enum Column { kColumnA, kColumnB, kColumnC };

struct RowPlace {
  int channel;
  bool inMems;  // Frame3 rather than Frame2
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

QLineEdit* MakeBox(QWidget* parent, const QString& name, QRect geometry, const QColor& base,
                   bool readOnly, const QColor& text = Qt::black) {
  auto* box = new QLineEdit(parent);
  box->setObjectName(name);
  box->setGeometry(geometry);
  box->setFont(SansFont(11));
  box->setReadOnly(readOnly);
  box->setTextMargins(0, 0, 0, 0);
  SetBoxColours(box, base, text);
  return box;
}

}  // namespace

void Form1::buildMenus() {
  MnuFile = menuBar()->addMenu(QStringLiteral("File"));
  MnuFile->setObjectName(QStringLiteral("MnuFile"));
  MenuFileOpen = MnuFile->addAction(QStringLiteral("Open"));
  MenuFileOpen->setObjectName(QStringLiteral("MenuFileOpen"));
  MenuFileOpen->setShortcut(QKeySequence::Open);
  MenuFileExit = MnuFile->addAction(QStringLiteral("Exit"));
  MenuFileExit->setObjectName(QStringLiteral("MenuFileExit"));
  // "Info" is a command of its own on the menu bar, not a menu.
  MnuInfo = menuBar()->addAction(QStringLiteral("Info"));
  MnuInfo->setObjectName(QStringLiteral("MnuInfo"));
}

void Form1::buildControls() {
  auto* client = new QWidget(this);
  client->setObjectName(QStringLiteral("Form1Client"));
  client->setFixedSize(Tw(11490), Tw(11085));
  client->setFont(SansFont(11));
  SetBackground(client, kWindowGrey);
  setCentralWidget(client);
  // The window takes exactly the client area plus the menu bar, and cannot be resized.
  layout()->setSizeConstraint(QLayout::SetFixedSize);

  Line1 = new QFrame(client);
  Line1->setObjectName(QStringLiteral("Line1"));
  Line1->setGeometry(0, 0, Tw(11520), 1);
  SetBackground(Line1, QColor(128, 128, 128));

  Text3 = new QPlainTextEdit(client);
  Text3->setObjectName(QStringLiteral("Text3"));
  Text3->setGeometry(TwRect(120, 120, 8655, 2055));
  Text3->setFont(MonoFont(12));
  Text3->setLineWrapMode(QPlainTextEdit::NoWrap);
  Text3->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Text3->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  SetBoxColours(Text3, kPasteGrey);
  // The line break after the prompt is the box's second, empty line.
  Text3->setPlainText(QStringLiteral("... paste telemetry here\n"));

  // The logo comes first so that the Clear button, which overlaps its corner, stays on top.
  Image1 = new QLabel(client);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setGeometry(TwRect(9360, 0, 2145, 2145));
  Image1->setPixmap(LogoPixmap(Image1->size()));

  Command1 = new QPushButton(QStringLiteral("Clear"), client);
  Command1->setObjectName(QStringLiteral("Command1"));
  Command1->setGeometry(TwRect(8880, 120, 615, 375));

  Text6 =
      MakeBox(client, QStringLiteral("Text6"), TwRect(120, 2205, 11295, 360), kWindowGrey, true);

  Frame2 =
      MakeFrame(client, "Frame2", QStringLiteral("System Status"), TwRect(120, 2640, 11295, 2775));
  Text4 = MakeBox(Frame2, QStringLiteral("Text4"), TwRect(3840, 360, 3015, 285), Qt::white, false);
  Label4 =
      MakeLabel(Frame2, QStringLiteral("Label4"), TwRect(7560, 360, 3375, 255), SansFont(11, true));
  SetTextColour(Label4, QColor(0, 0, 255));
  // The free strip under the elapsed time and the count, across columns B and C.
  Notice = MakeLabel(Frame2, QStringLiteral("Notice"), TwRect(3840, 660, 7335, 255), SansFont(11));
  SetTextColour(Notice, QColor(170, 0, 0));

  Frame3 = MakeFrame(client, "Frame3", QStringLiteral("MEMS"), TwRect(120, 5520, 11295, 1215));
  buildChannelRows();

  Frame1 = MakeFrame(client, "Frame1", QStringLiteral("Graph"), TwRect(120, 6840, 11295, 3735));
  MSChart1 = new QChartView(Frame1);
  MSChart1->setObjectName(QStringLiteral("MSChart1"));
  MSChart1->setGeometry(TwRect(120, 240, 11055, 3375));
  MSChart1->setFont(SansFont(11));
  MSChart1->setToolTip(QStringLiteral("graphical value"));
  MSChart1->setFrameShape(QFrame::NoFrame);

  // Text7 is narrower and Text2 wider than first drawn, so "#1000 / 1000" fits.
  Text7 = MakeBox(client, QStringLiteral("Text7"), TwRect(120, 10680, 8655, 255), kWindowGrey,
                  false, kCaptionGrey);
  Text7->setFrame(false);
  Text2 = MakeBox(client, QStringLiteral("Text2"), TwRect(8880, 10680, 1215, 285), kWindowGrey,
                  true, QApplication::palette("QMenu").color(QPalette::WindowText));
  Text2->setFrame(false);
  Text2->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  HScroll1 = new QScrollBar(Qt::Horizontal, client);
  HScroll1->setObjectName(QStringLiteral("HScroll1"));
  HScroll1->setGeometry(TwRect(10200, 10680, 1215, 375));
}

void Form1::buildChannelRows() {
  // The temperature sensors have the shortest names and the narrowest labels.
  for (const RowPlace& place : kRowPlaces) {
    const int i = place.channel;
    QGroupBox* frame = place.inMems ? Frame3 : Frame2;
    const ColumnEdges x = EdgesOf(place.inMems, place.column);
    const auto index = static_cast<std::size_t>(i);

    Option1[index] = new QRadioButton(frame);
    Option1[index]->setObjectName(Numbered("Option1", i));
    Option1[index]->setGeometry(TwRect(x.radio, place.top, 255, 255));

    const int nameWidth = kChannelTable[index].field == FieldKind::HexDiv256 ? 1695 : 1815;
    Label1[index] = MakeBlackLabel(frame, Numbered("Label1", i),
                                   TwRect(x.name, place.top, nameWidth, 255), SansFont(11));

    Text1[index] = MakeBox(frame, Numbered("Text1", i),
                           TwRect(x.value, place.top, i == 0 ? 1095 : 735, 285), Qt::white, true);

    // Channel 0's wider box would hide a unit label at the column's edge: it sits right
    // after the box instead.
    const QRect unit =
        i == 0 ? TwRect(3510, place.top, 330, 255) : TwRect(x.unit, place.top, 375, 255);
    Label2[index] = MakeBlackLabel(frame, Numbered("Label2", i), unit, SansFont(11));
  }
}

}  // namespace ormis
