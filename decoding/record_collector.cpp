// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/record_collector.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "decoding/capture_time.h"

namespace ormis {

RecordCollector::RecordCollector(RecordStore& store, NumberFormat fmt, RecordRange range)
    : format_(fmt), limit_{MAX_RECORDS}, range_(range), store_(&store) {
  // Marked lines are numbered from 1, so a From start below 1 is raised to 1 and keeps every line
  // from the start.
  range_.first = std::max<std::int64_t>(1, range_.first);
}

RecordCollector::RecordCollector(RecordSink onRecord, std::int64_t limit, NumberFormat fmt)
    : format_(fmt), limit_{limit}, onRecord_(std::move(onRecord)) {}

RecordCollector::RecordCollector(FrameSink onFrame, std::int64_t limit, NumberFormat fmt)
    : format_(fmt), limit_{limit}, onFrame_(std::move(onFrame)) {}

bool RecordCollector::keeps(std::int64_t markedLine) const {
  // For From, lines before `first` are skipped even while room remains; Last is never full, so it
  // keeps every line.
  if (range_.kind == RecordRange::Kind::From && markedLine < range_.first) return false;
  return !full();
}

std::int64_t RecordCollector::recordsShown() const {
  // Last counts every marked line but shows only the ring: with MAX_RECORDS 10 and 12 kept, 10 are
  // shown and outcome() gives firstKept 12 - 10 + 1 = 3.
  if (range_.kind == RecordRange::Kind::Last) return std::min<std::int64_t>(kept_, MAX_RECORDS);
  return kept_;
}

TelemetryRecord& RecordCollector::stagedRecord() {
  if (range_.kind != RecordRange::Kind::Last) {
    // kept_ counts records of earlier commits too, so record kept_ + 1 is decoded over the store
    // slot it will fill.
    return staged_.emplace_back(store_->slot(static_cast<int>(kept_) + 1));
  }
  // Until the ring is full, record k goes where it will be shown, slot k, and is decoded
  // over it as the first ones are; after that over the record MAX_RECORDS lines older.
  const auto at = static_cast<std::size_t>(kept_ % MAX_RECORDS);
  // This holds only on the first pass round the ring: with MAX_RECORDS 3, records 0 to 2 add slots
  // 1 to 3, and record 3 reuses staged_[0].
  if (at == staged_.size()) {
    staged_.emplace_back(store_->slot(static_cast<int>(at) + 1));
    stagedTally_.emplace_back();
  }
  return staged_[at];
}

void RecordCollector::collectFrame(std::string_view line, std::size_t marker,
                                   FrameScanner::Place place) {
  ++markedLines_;
  // A line outside the range still counts in markedLines_ and goes to onBeyond_ with no
  // conversion.
  if (!keeps(markedLines_)) {
    if (onBeyond_) onBeyond_(FrameOrigin{place.line, line, marker, place.cut, {}});
    return;
  }
  TelemetryRecord* record = &streamed_;
  if (store_) {
    record = &stagedRecord();
    // Only before the marker: a stamp-like field of the frame itself is no capture time.
    const std::optional<CaptureTime> stamp = ParseCaptureTime(line);
    // A stamp is used only when it lies wholly before the marker; otherwise NaN stands for no
    // capture time.
    record->captureTime = stamp && stamp->text.size() <= marker
                              ? stamp->epochSeconds()
                              : std::numeric_limits<double>::quiet_NaN();
  } else {
    // The stream reuses one record, so its values are zeroed and a field that fails reads 0, not
    // the previous record's value.
    record->value.fill(0);
  }
  const FieldConversion conversion = DecodeSysLineOverSlot(line.substr(marker), *record, format_);
  FieldTally own;
  own.add(std::string_view(record->sysText).substr(kSysMarker.size()), conversion, format_);
  // stagedTally_ gets entries only for Last; its entry at kept_ % MAX_RECORDS belongs to the
  // record just decoded over, and is still empty on the first pass, so taking it off changes
  // nothing.
  if (!stagedTally_.empty()) {
    // The record it replaces leaves the window, and its fields leave the count.
    FieldTally& replaced = stagedTally_[static_cast<std::size_t>(kept_ % MAX_RECORDS)];
    tally_.add(replaced, -1);
    replaced = own;
  }
  tally_.add(own);
  // kept_ rises only after the tally, so the index used above named this record's ring place.
  ++kept_;
  if (onRecord_) onRecord_(*record);
  if (onFrame_) onFrame_(*record, FrameOrigin{place.line, line, marker, place.cut, conversion});
}

void RecordCollector::collectBareMarker(std::int64_t line, std::string_view marker) {
  ++bareMarkerLines_;
  if (onBare_) onBare_(line, marker);
}

void RecordCollector::feed(std::string_view bytes) {
  // The first kEncodingSample bytes are gathered across pieces, for the wide-text check in
  // outcome().
  if (head_.size() < kEncodingSample) {
    head_.append(bytes.substr(0, kEncodingSample - head_.size()));
  }
  scanner_.feed(
      bytes,
      [this](std::string_view line, std::size_t marker, FrameScanner::Place place) {
        collectFrame(line, marker, place);
      },
      [this](std::int64_t line, std::string_view marker) { collectBareMarker(line, marker); });
}

void RecordCollector::finish(FrameScanner::TextEnd end) {
  // The text end must be set before finish(), which decides from it whether the last field may
  // have been cut.
  scanner_.setTextEnd(end);
  scanner_.finish(
      [this](std::string_view line, std::size_t marker, FrameScanner::Place place) {
        collectFrame(line, marker, place);
      },
      [this](std::int64_t line, std::string_view marker) { collectBareMarker(line, marker); });
}

LoadOutcome RecordCollector::outcome() const {
  LoadOutcome outcome;
  outcome.linesRead = scanner_.lines();
  outcome.markedLines = markedLines_;
  // For Last this includes the records the window has slid past.
  outcome.notKept = markedLines_ - recordsShown();
  switch (range_.kind) {
    case RecordRange::Kind::First:
      break;
    case RecordRange::Kind::From:
      outcome.firstKept = range_.first;
      break;
    case RecordRange::Kind::Last:
      outcome.firstKept = kept_ - recordsShown() + 1;
      break;
  }
  outcome.cutLines = scanner_.cutLines();
  outcome.failedFields = tally_.failedFields;
  outcome.missingFields = tally_.missingFields;
  outcome.overlongFrames = tally_.overlongFrames;
  outcome.bareMarkerLines = bareMarkerLines_;
  outcome.separatorHint = tally_.separatorHint(format_);
  outcome.wrongSeparator = tally_.wrongSeparator(format_);
  outcome.wideText = LooksLikeWideText(head_);
  return outcome;
}

void RecordCollector::commit() {
  if (!store_) return;
  if (range_.kind == RecordRange::Kind::Last) {
    // Oldest first; the ring stays, as later lines slide the window over it.
    const std::size_t count = staged_.size();
    const std::size_t oldest =
        count < MAX_RECORDS ? 0 : static_cast<std::size_t>(kept_ % MAX_RECORDS);
    for (std::size_t i = 0; i < count; ++i) {
      // Copied, not moved: the ring stays staged for the next commit.
      store_->slot(static_cast<int>(i) + 1) = staged_[(oldest + i) % count];
    }
    store_->recordCount = static_cast<std::int16_t>(count);
    return;
  }
  for (std::size_t i = 0; i < staged_.size(); ++i) {
    // Moved, then cleared: the next commit goes on from slot committed_ + 1.
    store_->slot(static_cast<int>(committed_ + static_cast<std::int64_t>(i)) + 1) =
        std::move(staged_[i]);
  }
  committed_ = kept_;
  store_->recordCount = static_cast<std::int16_t>(kept_);
  staged_.clear();
}

LoadOutcome LoadPastedText(RecordStore& store, std::string_view text, NumberFormat fmt,
                           RecordRange range) {
  RecordCollector collector(store, fmt, range);
  collector.feed(text);
  collector.finish(FrameScanner::TextEnd::Whole);
  // The store changes only here, after the whole text has been scanned.
  collector.commit();
  return collector.outcome();
}

}  // namespace ormis
