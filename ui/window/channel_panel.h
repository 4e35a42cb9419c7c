// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QRect>
#include <QString>
#include <array>
#include <functional>
#include <utility>
#include <vector>

#include "decoding/channel_table.h"
#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "decoding/record_store.h"

class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace ormis {

struct RecordView;
class ValueBox;

// The frames "System Status" and "MEMS": a row for each of the 29 channels (radio Option1_i,
// name Label1_i, value box Text1_i, unit Label2_i), the elapsed time Text4 and the count
// Label4. It shows a record's values and which channel is selected, and tells what the user
// clicked; what a selection does is the window's. The frames are the client's children at
// their designed places, so the panel is no widget of its own.
class ChannelPanel : public QObject {
  Q_OBJECT

 public:
  explicit ChannelPanel(QWidget* client);

  // The names and units of the channel table; the first four boxes emptied.
  void showNames();
  // Highlights channel `index`'s box and clears every other radio (not a click: the radio
  // of `index` stays as it is).
  void select(int index);
  int selected() const { return selected_; }
  // A record's values and elapsed time. `staleNote` is set for a slot outside the load,
  // whose values are neither judged against the limits nor taken for data.
  void showRecord(const TelemetryRecord& record, const RecordView& view, const QString& staleNote,
                  const LimitsTable& limits, NumberFormat format);
  void showCount(int records);
  // Spreads the three columns over a frame `extraWidth` pixels wider than designed: the
  // second column moves by a third of it, the third by two thirds, and a box reaching from
  // one column into the next widens with them. 0 is the designed layout.
  void spread(int extraWidth);

  QGroupBox* statusFrame() const { return statusFrame_; }
  QGroupBox* memsFrame() const { return memsFrame_; }
  QLineEdit* elapsedBox() const { return elapsedBox_; }
  QRadioButton* radio(int channel) const { return radios_[static_cast<std::size_t>(channel)]; }
  ValueBox* valueBox(int channel) const { return valueBoxes_[static_cast<std::size_t>(channel)]; }
  QLabel* nameLabel(int channel) const { return nameLabels_[static_cast<std::size_t>(channel)]; }

 Q_SIGNALS:
  // The user chose channel `channel`: its radio, or a click on its name or value.
  void channelChosen(int channel);
  // Ctrl+click on a channel's radio, name or value: on or off the chart, the selection kept.
  void overlayToggled(int channel);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  bool keyOnRadio(QObject* watched, const QKeyEvent* key);

 private:
  void buildRows();

  QGroupBox* statusFrame_;
  QGroupBox* memsFrame_;
  QLineEdit* elapsedBox_;
  QLabel* countLabel_;
  std::array<QRadioButton*, CHANNEL_COUNT> radios_{};
  std::array<QLabel*, CHANNEL_COUNT> nameLabels_{};
  std::array<ValueBox*, CHANNEL_COUNT> valueBoxes_{};
  std::array<QLabel*, CHANNEL_COUNT> unitLabels_{};
  int selected_ = -1;  // none highlighted before the first selection
  // Every box of both frames and where it was designed, taken at the first spread.
  std::vector<std::pair<QWidget*, QRect>> designed_;
};

}  // namespace ormis
