// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/channel_panel.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QRadioButton>
#include <algorithm>

#include "presentation/problem_report.h"
#include "presentation/record_view.h"
#include "ui/session/field_gaps.h"
#include "ui/window/value_box.h"
#include "ui/window/widget_look.h"

namespace ormis {
namespace {

QString FromBytes(std::string_view bytes) {
  return QString::fromLocal8Bit(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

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

// Clears a radio without a click. Qt refuses to uncheck the checked radio of an exclusive
// group, so the group is lifted for the moment it takes.
void UncheckRadio(QRadioButton* radio) {
  if (!radio->isChecked()) return;
  radio->setAutoExclusive(false);
  radio->setChecked(false);
  radio->setAutoExclusive(true);
}

}  // namespace

ChannelPanel::ChannelPanel(QWidget* client) : QObject(client) {
  statusFrame_ =
      MakeFrame(client, "Frame2", QStringLiteral("System Status"), TwRect(120, 2640, 11295, 2775));
  elapsedBox_ = MakeBox(statusFrame_, QStringLiteral("Text4"), TwRect(3840, 360, 3015, 285),
                        Qt::white, false);
  countLabel_ = MakeLabel(statusFrame_, QStringLiteral("Label4"), TwRect(7560, 360, 3375, 255),
                          SansFont(11, true));
  countLabel_->setToolTip(tr("Records on screen: a long capture is shown %1 at a time "
                             "(View > Records)")
                              .arg(MAX_RECORDS));
  SetTextColour(countLabel_, QColor(0, 0, 255));
  memsFrame_ = MakeFrame(client, "Frame3", QStringLiteral("MEMS"), TwRect(120, 5520, 11295, 1215));
  buildRows();
  radios_[0]->setChecked(true);
  for (int i = 0; i < CHANNEL_COUNT; ++i) {
    const auto at = static_cast<std::size_t>(i);
    // clicked, not toggled: a radio cleared by the program must not select its channel.
    connect(radios_[at], &QRadioButton::clicked, this, [this, i] { Q_EMIT channelChosen(i); });
    // Ctrl+click on a radio must reach the filter before the radio takes the click.
    radios_[at]->installEventFilter(this);
    valueBoxes_[at]->installEventFilter(this);
    nameLabels_[at]->installEventFilter(this);
  }
}

void ChannelPanel::spread(int extraWidth) {
  if (designed_.empty()) {
    for (QGroupBox* frame : {statusFrame_, memsFrame_}) {
      designed_.emplace_back(frame, frame->geometry());
      for (QWidget* box : frame->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        designed_.emplace_back(box, box->geometry());
    }
  }
  const int third = std::max(0, extraWidth) / 3;
  // Column B starts at 3840 twips and column C at 7560, in both frames.
  const auto shift = [third](int x) {
    return x >= Tw(7560) ? 2 * third : x >= Tw(3840) ? third : 0;
  };
  for (const auto& [box, place] : designed_) {
    if (box == statusFrame_ || box == memsFrame_) {
      box->setGeometry(place.adjusted(0, 0, std::max(0, extraWidth), 0));
      continue;
    }
    box->setGeometry(place.adjusted(shift(place.left()), 0, shift(place.right()), 0));
  }
}

void ChannelPanel::buildRows() {
  // The temperature sensors have the shortest names and the narrowest labels.
  for (const RowPlace& place : kRowPlaces) {
    const int i = place.channel;
    QGroupBox* frame = place.inMems ? memsFrame_ : statusFrame_;
    const ColumnEdges x = EdgesOf(place.inMems, place.column);
    const auto index = static_cast<std::size_t>(i);

    radios_[index] = new QRadioButton(frame);
    radios_[index]->setObjectName(Numbered("Option1", i));
    radios_[index]->setGeometry(TwRect(x.radio, place.top, 255, 255));
    // The radios have no caption: the tooltip says what a click and a Ctrl+click do.
    radios_[index]->setToolTip(tr("Plot %1 (Enter); Ctrl+click or Ctrl+Space lays it over the "
                                  "chart or takes it off")
                                   .arg(FromBytes(kChannelTable[index].name).trimmed()));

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

void ChannelPanel::showNames() {
  for (std::size_t i = 0; i < nameLabels_.size(); ++i) {
    nameLabels_[i]->setText(FromBytes(kChannelTable[i].name));
    unitLabels_[i]->setText(FromBytes(kChannelTable[i].unit));
  }
  for (std::size_t i = 0; i <= 3; ++i) valueBoxes_[i]->showValue(QString(), QString(), QString());
}

void ChannelPanel::select(int index) {
  selected_ = index;
  for (std::size_t i = 0; i < valueBoxes_.size(); ++i) {
    valueBoxes_[i]->setHighlighted(static_cast<int>(i) == index);
  }
  for (std::size_t i = 0; i < radios_.size(); ++i) {
    if (static_cast<int>(i) != index) UncheckRadio(radios_[i]);
  }
}

void ChannelPanel::showRecord(const TelemetryRecord& record, const RecordView& view,
                              const QString& staleNote, const LimitsTable& limits,
                              NumberFormat format) {
  const FieldConversion conversion = ConversionOf(record, format);
  for (std::size_t i = 0; i < valueBoxes_.size(); ++i) {
    const QString gap = GapReason(record, conversion, static_cast<int>(i));
    const QString flagNote =
        gap.isEmpty() ? QString() : tr("%1; the line gives no value here").arg(gap);
    // A value the line did not give, or a slot outside the load, says nothing of the
    // spacecraft, so it is not judged.
    const LimitVerdict verdict = flagNote.isEmpty() && staleNote.isEmpty()
                                     ? EvaluateLimits(limits[i], record.value[i])
                                     : LimitVerdict{};
    const QString limitNote = verdict.level == LimitLevel::None
                                  ? QString()
                                  : QString::fromStdString(LimitReason(verdict));
    valueBoxes_[i]->showValue(FromBytes(view.valueText[i]), flagNote, staleNote, verdict.level,
                              limitNote);
  }
  elapsedBox_->setText(FromBytes(view.elapsedText));
  elapsedBox_->setToolTip(staleNote);
}

void ChannelPanel::showCount(int records) {
  countLabel_->setText(QStringLiteral("SYST: %1").arg(records));
}

bool ChannelPanel::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress) return keyOnRadio(watched, static_cast<QKeyEvent*>(event));
  if (event->type() != QEvent::MouseButtonPress) return QObject::eventFilter(watched, event);
  const auto* click = static_cast<QMouseEvent*>(event);
  if (click->button() != Qt::LeftButton) return false;
  for (std::size_t i = 0; i < radios_.size(); ++i) {
    const bool onRow =
        watched == radios_[i] || watched == valueBoxes_[i] || watched == nameLabels_[i];
    if (!onRow) continue;
    // Ctrl+click lays the channel over the chart or takes it off, and leaves the selection
    // where it is.
    if (click->modifiers() & Qt::ControlModifier) {
      Q_EMIT overlayToggled(static_cast<int>(i));
      return true;
    }
    if (watched == radios_[i]) return false;
    // A channel's name or value selects it, as its radio does. A click in the selected
    // channel's box is left to the box, for selecting its text.
    if (static_cast<int>(i) == selected_) return false;
    radios_[i]->click();
    return true;
  }
  return false;
}

bool ChannelPanel::keyOnRadio(QObject* watched, const QKeyEvent* key) {
  const auto radio = std::find(radios_.begin(), radios_.end(), watched);
  if (radio == radios_.end()) return false;
  const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
  // Ctrl+Enter or Ctrl+Space is the keyboard's Ctrl+click: the channel laid over the chart,
  // or taken off it.
  if ((enter || key->key() == Qt::Key_Space) && key->modifiers() == Qt::ControlModifier) {
    Q_EMIT overlayToggled(static_cast<int>(radio - radios_.begin()));
    return true;
  }
  // Space clicks a radio already; Enter does the same here.
  if (enter && key->modifiers() == Qt::NoModifier) {
    (*radio)->click();
    return true;
  }
  return false;
}

}  // namespace ormis
