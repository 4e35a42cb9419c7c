// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>
#include <QString>
#include <QtGlobal>
#include <cstdint>

#include "presentation/range_navigator.h"

class QKeyEvent;
class QScrollBar;
class QWidget;

namespace ormis {

class ChannelPanel;
class RecordNavigator;
class UserPrompt;
class ViewerSession;

// The navigator's text: "#" position " / " maximum.
QString PositionText(std::int64_t position, std::int64_t maximum);

// Steps through a capture longer than the range the store holds: the navigator's keys, a step
// past either end of the range into the next one, Go to record by the capture's own number,
// and the range beyond an edge read ahead. The arithmetic is RangeNavigator's; this part
// reads the range it asks for and puts the record and the channel back on screen.
class RecordStepper : public QObject {
  Q_OBJECT

 public:
  RecordStepper(ViewerSession& session, RecordNavigator& navigator, QScrollBar& bar,
                ChannelPanel& channels, UserPrompt& prompt, QWidget& window);

  // The navigator's text for slot `position`: the record's number in the whole capture.
  QString positionText(int position) const;
  // Near either end of the range shown, has the session read the range beyond it ahead.
  void readAhead(int position);
  // A stepping key of the navigator's; false for any other key.
  bool stepByKey(QKeyEvent* event);
  void goToRecord();
  // Record `record` of the capture, by its own number: in the range shown, or in the range
  // around it, loaded.
  void showCaptureRecord(qint64 record);
  // The range from `first`, read on the session's worker, with the channel plotted and
  // `record` on screen once it is in.
  void showInOtherRange(qint64 record, qint64 first);

 private:
  // The range shown, for the arithmetic of steps and ranges.
  RangeNavigator shownRanges() const;
  // A step past the first or last record of the range shown goes on into the next range.
  bool stepAcrossRange(int action);

  ViewerSession& session_;
  RecordNavigator& navigator_;
  QScrollBar& bar_;
  ChannelPanel& channels_;
  UserPrompt& prompt_;
  QWidget& window_;
};

}  // namespace ormis
