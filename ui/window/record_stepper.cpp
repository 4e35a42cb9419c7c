// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/window/record_stepper.h"

#include <QAbstractSlider>
#include <QKeyEvent>
#include <QRadioButton>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <optional>

#include "ui/session/viewer_session.h"
#include "ui/window/channel_panel.h"
#include "ui/window/record_navigator.h"
#include "ui/window/user_prompt.h"
#include "ui/window/viewer_menus.h"

namespace ormis {
namespace {

// The navigator action a key stands for, or none.
std::optional<QAbstractSlider::SliderAction> NavigatorAction(int key) {
  switch (key) {
    case Qt::Key_Left:
      return QAbstractSlider::SliderSingleStepSub;
    case Qt::Key_Right:
      return QAbstractSlider::SliderSingleStepAdd;
    case Qt::Key_PageUp:
      return QAbstractSlider::SliderPageStepSub;
    case Qt::Key_PageDown:
      return QAbstractSlider::SliderPageStepAdd;
    case Qt::Key_Home:
      return QAbstractSlider::SliderToMinimum;
    case Qt::Key_End:
      return QAbstractSlider::SliderToMaximum;
    default:
      return std::nullopt;
  }
}

}  // namespace

QString PositionText(std::int64_t position, std::int64_t maximum) {
  return QStringLiteral("#%1 / %2").arg(position).arg(maximum);
}

RecordStepper::RecordStepper(ViewerSession& session, RecordNavigator& navigator, QScrollBar& bar,
                             ChannelPanel& channels, UserPrompt& prompt, QWidget& window)
    : QObject(&window),
      session_(session),
      navigator_(navigator),
      bar_(bar),
      channels_(channels),
      prompt_(prompt),
      window_(window) {}

RangeNavigator RecordStepper::shownRanges() const {
  const int count = session_.store().recordCount;
  return RangeNavigator(session_.shownFirst(), count,
                        std::max<std::int64_t>(session_.markedLines(), count));
}

QString RecordStepper::positionText(int position) const {
  // A long capture is shown a range at a time; the user reads the capture's own numbers.
  const std::int64_t count =
      std::max<std::int64_t>(session_.markedLines(), session_.store().recordCount);
  return PositionText(position > 0 ? session_.shownFirst() + position - 1 : 0, count);
}

void RecordStepper::readAhead(int position) {
  // Two pages from an edge, the range beyond it is read on a worker, so the step across
  // shows it at once instead of waiting for a read of the whole log.
  if (const std::optional<std::int64_t> first =
          shownRanges().readAhead(position, 2 * bar_.pageStep()))
    session_.prefetch({RecordRange::Kind::From, *first});
}

bool RecordStepper::stepByKey(QKeyEvent* event) {
  if (event->modifiers() & ~Qt::KeypadModifier) return false;
  const std::optional<QAbstractSlider::SliderAction> action = NavigatorAction(event->key());
  if (!action || !bar_.isEnabled()) return false;
  if (!stepAcrossRange(*action)) bar_.triggerAction(*action);
  return true;
}

bool RecordStepper::stepAcrossRange(int action) {
  if (session_.loading()) return false;
  int by = 0;
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      by = 1;
      break;
    case QAbstractSlider::SliderPageStepAdd:
      by = bar_.pageStep();
      break;
    case QAbstractSlider::SliderSingleStepSub:
      by = -1;
      break;
    case QAbstractSlider::SliderPageStepSub:
      by = -bar_.pageStep();
      break;
    default:
      return false;
  }
  const std::optional<RangeNavigator::Crossing> crossing =
      shownRanges().step(navigator_.position(), by);
  if (!crossing) return false;
  showInOtherRange(crossing->record, crossing->first);
  return true;
}

void RecordStepper::goToRecord() {
  const int count = session_.store().recordCount;
  if (count < 1) {
    prompt_.showInputError(&window_, tr("No records are loaded."));
    return;
  }
  // Any record of the capture, by its own number; the store holds a range of them.
  const qint64 total = std::max<qint64>(session_.markedLines(), count);
  const std::optional<QString> answer =
      prompt_.askRecordNumber(&window_, static_cast<int>(std::min<qint64>(total, INT_MAX)));
  if (!answer) return;
  const std::optional<qint64> n = CheckedRecordNumber(prompt_, &window_, *answer, total);
  if (!n) return;
  showCaptureRecord(*n);
  bar_.setFocus();
}

void RecordStepper::showCaptureRecord(qint64 record) {
  const RangeNavigator ranges = shownRanges();
  if (const std::optional<int> slot = ranges.slotOf(record)) {
    navigator_.setPosition(*slot);
    return;
  }
  // Outside the range shown: the range around it.
  showInOtherRange(record, ranges.around(record));
}

void RecordStepper::showInOtherRange(qint64 record, qint64 first) {
  const auto there = [this, record] {
    const qint64 at = record - session_.shownFirst() + 1;
    if (at >= 1 && at <= session_.store().recordCount) {
      navigator_.setPosition(static_cast<int>(at));
    }
  };
  // A range read ahead that holds the record serves as well as the one asked for.
  if (!session_.showPrefetched(record, there))
    session_.loadAgain(RecordRange{RecordRange::Kind::From, first}, there);
}

}  // namespace ormis
