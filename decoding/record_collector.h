// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/file_error.h"
#include "decoding/frame_scanner.h"
#include "decoding/number_format.h"
#include "decoding/record_limit.h"
#include "decoding/record_store.h"
#include "decoding/sys_line_decoder.h"
#include "decoding/text_encoding.h"

namespace ormis {

// Which of a long capture's marked lines the viewer keeps, MAX_RECORDS of them at most.
struct RecordRange {
  enum class Kind {
    First,  // the first ones
    Last,   // the newest ones; while a capture grows, the window slides
    From,   // the ones from marked line `first` on
  };
  Kind kind = Kind::First;
  std::int64_t first = 1;  // for From: the number of the first marked line kept, from 1

  bool operator==(const RecordRange&) const = default;
};

// What a load found besides its records.
struct LoadOutcome {
  std::optional<FileError> error;  // the file could not be read, or was cut short while read
  std::int64_t linesRead = 0;
  std::int64_t markedLines = 0;      // lines holding "SYS "
  std::int64_t notKept = 0;          // marked lines outside the records kept
  std::int64_t firstKept = 1;        // the number of the marked line slot 1 holds, from 1
  std::int64_t cutLines = 0;         // lines longer than FrameScanner::kMaxLine, read up to it
  std::int64_t failedFields = 0;     // fields of decoded records that did not convert
  std::int64_t missingFields = 0;    // fields after the end of records' frames, short of 29
  std::int64_t overlongFrames = 0;   // records whose frames had more than 29 fields
  std::int64_t bareMarkerLines = 0;  // lines whose marker was not followed by a blank
  // The other separator, when most decimal fields failed and that separator reads them.
  std::optional<char> separatorHint;
  // The same, when moreover no field with decimals converted: the setting is wrong for the
  // whole text, and a load that shows it has failed (an error, not a remark).
  std::optional<char> wrongSeparator;
  // The text's first bytes look like UTF-16 or UTF-32, which hold no marker the scanner can
  // see.
  std::optional<WideText> wideText;

  bool ok() const { return !error.has_value(); }
};

// Turns captured text into records, whether it comes from a file, the paste box or the
// batch decoder's input: the one place where a marked line becomes a record. Each one is
// decoded over the slot it fills (a field that does not convert keeps that slot's earlier
// value); once the limit is reached, later marked lines are only counted. The text may
// arrive in pieces of any size.
class RecordCollector {
 public:
  // For the viewer: records are staged over the slots of `store` and the MAX_RECORDS of
  // `range` kept; the store itself changes only at commit(), so a load that fails half way
  // leaves the previous one as it was.
  RecordCollector(RecordStore& store, NumberFormat fmt, RecordRange range = {});
  // For a stream of any length: each record goes to onRecord as soon as it is decoded. A
  // stream is one load into a fresh store, so every record starts from an empty slot.
  // `limit` is the number of records to keep; negative for no limit.
  using RecordSink = std::function<void(const TelemetryRecord&)>;
  RecordCollector(RecordSink onRecord, std::int64_t limit, NumberFormat fmt);
  // The same, for consumers that also need where each record came from.
  struct FrameOrigin {
    std::int64_t line = 0;       // the line's number in the text, from 1
    std::string_view text;       // the whole raw line, valid during the call only
    std::size_t marker = 0;      // where "SYS " starts in it
    bool cut = false;            // the line was longer than FrameScanner::kMaxLine
    FieldConversion conversion;  // what became of its fields
  };
  using FrameSink = std::function<void(const TelemetryRecord&, const FrameOrigin&)>;
  RecordCollector(FrameSink onFrame, std::int64_t limit, NumberFormat fmt);
  // Also hands over the marked lines beyond the limit, which are otherwise only counted.
  using BeyondLimitSink = std::function<void(const FrameOrigin&)>;
  void reportBeyondLimit(BeyondLimitSink onBeyond) { onBeyond_ = std::move(onBeyond); }
  // Also hands over the lines whose marker is not followed by a blank (their number and the
  // marker as it stands), which are otherwise only counted.
  using BareMarkerSink = std::function<void(std::int64_t line, std::string_view marker)>;
  void reportBareMarkers(BareMarkerSink onBare) { onBare_ = std::move(onBare); }
  RecordCollector(const RecordCollector&) = delete;
  RecordCollector& operator=(const RecordCollector&) = delete;

  void feed(std::string_view bytes);
  // The text has ended: a last line without a line end is a line too, and unless the text is
  // whole (typed or pasted), its last field may have been cut and is left out.
  void finish(FrameScanner::TextEnd end = FrameScanner::TextEnd::MayBeCut);

  // Nothing more can be kept: later lines are only counted.
  bool full() const {
    return range_.kind != RecordRange::Kind::Last && limit_.reachedBy(kept_);
  }
  std::int64_t recordsKept() const { return kept_; }
  // The records commit() puts into the store (the viewer's form).
  std::int64_t recordsShown() const;
  // The counts so far; the error is for the reader to fill in.
  LoadOutcome outcome() const;
  // Puts the records kept so far into slots 1, 2, ... of the store and sets its count (the
  // viewer's form only). Text may still be fed afterwards, while a capture grows; the next
  // commit() adds its records, or, for the newest ones, slides the window over them.
  void commit();

 private:
  void collectFrame(std::string_view line, std::size_t marker, FrameScanner::Place place);
  void collectBareMarker(std::int64_t line, std::string_view marker);
  bool keeps(std::int64_t markedLine) const;
  TelemetryRecord& stagedRecord();

  NumberFormat format_;
  RecordLimit limit_;
  RecordRange range_;
  RecordStore* store_ = nullptr;  // the store staged over, for the viewer
  // Its slots committed_ + 1, ... of this load; for the newest records, a ring of all the
  // slots, record k at (k - 1) mod MAX_RECORDS, with what each added to tally_.
  std::vector<TelemetryRecord> staged_;
  std::vector<FieldTally> stagedTally_;
  std::int64_t committed_ = 0;
  RecordSink onRecord_;  // or the stream's consumer
  FrameSink onFrame_;    // or one that wants the origin too
  BeyondLimitSink onBeyond_;
  BareMarkerSink onBare_;
  std::string head_;  // the first bytes, to tell UTF-16 or UTF-32 text
  std::int64_t bareMarkerLines_ = 0;
  TelemetryRecord streamed_;  // the record handed to it
  FrameScanner scanner_;
  FieldTally tally_;
  std::int64_t kept_ = 0;
  std::int64_t markedLines_ = 0;
};

// Decodes the paste box's whole text into the store, in one piece.
LoadOutcome LoadPastedText(RecordStore& store, std::string_view text, NumberFormat fmt,
                           RecordRange range = {});

}  // namespace ormis
