#include "decoding/record_collector.h"

#include <limits>
#include <utility>

#include "decoding/capture_time.h"

namespace ormis {

RecordCollector::RecordCollector(RecordStore& store, NumberFormat fmt)
    : format_(fmt), limit_(MAX_RECORDS), store_(&store) {}

RecordCollector::RecordCollector(RecordSink onRecord, std::int64_t limit, NumberFormat fmt)
    : format_(fmt), limit_(limit), onRecord_(std::move(onRecord)) {}

RecordCollector::RecordCollector(FrameSink onFrame, std::int64_t limit, NumberFormat fmt)
    : format_(fmt), limit_(limit), onFrame_(std::move(onFrame)) {}

void RecordCollector::take(std::string_view line, std::size_t marker,
                           FrameScanner::Place place) {
  ++markedLines_;
  if (full()) {
    if (onBeyond_) onBeyond_(FrameOrigin{place.line, line, marker, place.cut});
    return;
  }
  TelemetryRecord* record = &streamed_;
  if (store_) {
    record = &staged_.emplace_back(store_->slot(static_cast<int>(kept_) + 1));
    // Only before the marker: a stamp-like field of the frame itself is no capture time.
    const std::optional<CaptureTime> stamp = ParseCaptureTime(line);
    record->captureTime = stamp && stamp->text.size() <= marker
                              ? stamp->epochSeconds()
                              : std::numeric_limits<double>::quiet_NaN();
  } else {
    record->value.fill(0);
  }
  const FieldConversion conversion = DecodeSysLineOverSlot(line.substr(marker), *record, format_);
  tally_.add(std::string_view(record->sysText).substr(kSysMarker.size()), conversion, format_);
  ++kept_;
  if (onRecord_) onRecord_(*record);
  if (onFrame_) onFrame_(*record, FrameOrigin{place.line, line, marker, place.cut});
}

void RecordCollector::feed(std::string_view bytes) {
  scanner_.feed(bytes, [this](std::string_view line, std::size_t marker, FrameScanner::Place place) {
    take(line, marker, place);
  });
}

void RecordCollector::finish() {
  scanner_.finish([this](std::string_view line, std::size_t marker, FrameScanner::Place place) {
    take(line, marker, place);
  });
}

LoadOutcome RecordCollector::outcome() const {
  LoadOutcome outcome;
  outcome.linesRead = scanner_.lines();
  outcome.markedLines = markedLines_;
  outcome.notKept = markedLines_ - kept_;
  outcome.cutLines = scanner_.cutLines();
  outcome.failedFields = tally_.failedFields;
  outcome.separatorHint = tally_.separatorHint(format_);
  return outcome;
}

void RecordCollector::commit() {
  if (!store_) return;
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    store_->slot(static_cast<int>(i) + 1) = std::move(staged_[i]);
  }
  store_->recordCount = static_cast<std::int16_t>(staged_.size());
  staged_.clear();
}

LoadOutcome LoadPastedText(RecordStore& store, std::string_view text, NumberFormat fmt) {
  RecordCollector collector(store, fmt);
  collector.feed(text);
  collector.finish();
  collector.commit();
  return collector.outcome();
}

}  // namespace ormis
