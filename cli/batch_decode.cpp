// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_decode.h"

#include "cli/csv_pipeline.h"
#include "cli/piece_decoder.h"
#include "cli/progress.h"
#include "decoding/capture_time.h"
#include "decoding/frame_problems.h"

namespace ormis {

// Adds the problems of one decoded frame to the buffer. The raw line is passed from its marker on,
// and the limits table is passed as a pointer that is null when none was given. The buffer is
// written out once it reaches 64 KiB.
void ProblemLog::frame(const RecordCollector::FrameOrigin& origin, std::int64_t record,
                       const TelemetryRecord& decoded) {
  AppendDecodedFrameProblems(out_, origin.line, record, origin.text.substr(origin.marker),
                             origin.cut, decoded, limits_ ? &*limits_ : nullptr, fmt_, counts_,
                             format_);
  flushIfFull();
}

// Adds the problems for a marked line that lies beyond --max-records. DecodeToCsv calls this only
// when a problem report is wanted, and in that case it keeps reading past the limit.
void ProblemLog::beyondLimit(const RecordCollector::FrameOrigin& origin) {
  AppendBeyondLimitProblems(out_, origin.line, origin.cut, counts_, format_);
  flushIfFull();
}

// Adds the problem for a line that holds a marker but no frame, then writes the buffer out if it
// is full.
void ProblemLog::bareMarker(std::int64_t line, std::string_view marker) {
  AppendBareMarkerProblem(out_, line, marker, counts_, format_);
  flushIfFull();
}

// Writes whatever is still buffered, unless an earlier write already failed. It then empties the
// buffer and returns the first write error, so a failure in the middle of the run is what the
// caller sees.
std::optional<FileError> ProblemLog::finish() {
  if (!error_) error_ = sink_.write(out_);
  out_.clear();
  return error_;
}

// An empty buffer or an earlier error makes this a no-op. After an error the bytes stay buffered
// until flushIfFull or finish drops them.
void ProblemLog::flush() {
  if (out_.empty() || error_) return;
  error_ = sink_.write(out_);
  out_.clear();
}

void ProblemLog::flushIfFull() {
  // 1 << 16 is 65536 bytes. Below that the rows stay buffered, so small reports cost a single
  // write. The buffer is cleared even after a failed write, which keeps memory bounded once the
  // sink is broken.
  if (out_.size() < (std::size_t{1} << 16)) return;
  if (!error_) error_ = sink_.write(out_);
  out_.clear();
}

// Runs the sequential path: the reader feeds the collector, the collector calls back once per kept
// record, and the callback feeds both the CSV pipeline and the problem log. At the end the
// pipeline, the reader's error and the problem log are settled in that order.
Decoded DecodeToCsv(const BatchOptions& o, LogReader& reader, Sink& csv, NumberFormat fmt,
                    ProblemLog* problems, bool withLimits, bool live) {
  Decoded decoded;
  CsvPipeline pipeline([&csv](std::string_view bytes) { return csv.write(bytes); },
                       RowLayout{fmt, o.format, o.header});
  // A piece of standard input cannot know its place in the whole capture, so jsonl rows
  // from there carry no line number, and pieces decoded apart join to one run's bytes.
  const bool withOrigin = o.format == TableFormat::Jsonl;
  const bool numbered = o.log != "-";
  // Holds the line of the latest kept record, so linesRead can be trimmed to it when reading
  // stopped at the record limit.
  std::int64_t lastRecordLine = 0;
  RecordCollector collector(
      [&](const TelemetryRecord& record, const RecordCollector::FrameOrigin& origin) {
        lastRecordLine = origin.line;
        // Records count from 1, so a report value of 0 never matches. With --report 3, the third
        // record is copied into decoded.reported.
        if (++decoded.records == o.report) decoded.reported = record;
        if (problems) problems->frame(origin, decoded.records, record);
        // The classic format has no damage column, so only the values go to the pipeline.
        if (!o.format) {
          pipeline.add(record.value);
          return;
        }
        // The damage is derived from how the frame's fields converted, and travels with the row
        // for the csv, tsv and jsonl formats.
        const RowDamage damage = RowDamageOf(origin.conversion);
        if (!withOrigin) {
          pipeline.add(record.value, damage);
          return;
        }
        // A capture time is looked for at the start of the raw line; when there is none, the row
        // carries an empty time.
        const std::optional<CaptureTime> time = ParseCaptureTime(origin.text);
        pipeline.add(record.value, damage, numbered ? origin.line : 0,
                     time ? time->text : std::string_view());
      },
      o.maxRecords, fmt);
  // The problem report lists the marked lines beyond --max-records, so it reads on.
  if (problems) {
    // Both callbacks pass their line straight to the problem log, which writes it on this reading
    // thread while the raw text is still alive.
    collector.reportBeyondLimit(
        [problems](const RecordCollector::FrameOrigin& origin) { problems->beyondLimit(origin); });
    collector.reportBareMarkers([problems](std::int64_t line, std::string_view marker) {
      problems->bareMarker(line, marker);
    });
  }
  // With a problem report, only a failed write stops reading, so lines past --max-records still
  // reach the report. Without one, reading also stops once the collector is full.
  auto stop = [&] {
    if (problems) return pipeline.failed() || problems->failed();
    return collector.full() || pipeline.failed();
  };
  // Progress is measured against the reader's size, with updates after each read giving bytes read
  // and records so far.
  Progress progress(reader.size(), ProgressStyleHere(o.progress));
  // The loop ends when stop holds or when readInto returns false.
  while (!stop() && reader.readInto(collector)) {
    progress.update(reader.bytesRead(), decoded.records);
    // Rows from a pipe or terminal are pushed out after every read, because the next read may
    // block for a long time.
    if (live) {
      pipeline.flush();
      if (problems) problems->flush();
    }
  }
  // Also after --max-records stopped the reading: the line it stopped in counts as read.
  collector.finish();
  progress.clear();
  reader.close();
  // The collector's outcome holds the counts that the summary reports: lines read, cut lines,
  // failed fields and so on.
  decoded.outcome = collector.outcome();
  // Reading stopped at the limit: the lines after the last record kept were read ahead,
  // not used.
  if (!problems && collector.full()) decoded.outcome.linesRead = lastRecordLine;
  // A read error wins over any pipeline error. The pipeline is still finished, but its own result
  // is dropped.
  if (reader.error()) {
    pipeline.finish();
    decoded.error = reader.error();
    return decoded;
  }
  // The problem report is finished only when the CSV ended without error. Its counts are copied in
  // only then.
  decoded.error = pipeline.finish();
  if (!decoded.error && problems) {
    decoded.error = problems->finish();
    decoded.problemFields = problems->counts().fields;
    decoded.problemLines = problems->counts().lines;
    // Limit violations are reported only when a limits table was given.
    if (withLimits) decoded.limitViolations = problems->counts().violations;
  }
  return decoded;
}

// Runs the parallel path. A PieceReader cuts the log into pieces, DecodeInPieces decodes them on
// the workers and writes them in order, and the piece tallies are then copied into the same
// Decoded that DecodeToCsv fills.
Decoded DecodeOnCores(const BatchOptions& o, LogReader& reader, Sink& csv, NumberFormat fmt,
                      Sink* problemSink, const std::optional<LimitsTable>& limits,
                      unsigned workers) {
  // Big enough that a piece's fixed costs vanish, small enough that a few per worker stay
  // far below the memory the decoder may take.
  // A jsonl row names every channel, some five times the bytes of its frame.
  constexpr std::size_t kPieceBytes = std::size_t{1} << 20;
  // Pieces are 1 << 20 = 1048576 bytes, and a quarter of that (262144 bytes) for jsonl, whose rows
  // are much larger than their frames.
  const std::size_t pieceBytes = o.format == TableFormat::Jsonl ? kPieceBytes / 4 : kPieceBytes;
  // Each piece is filled from the log reader's raw bytes.
  PieceReader pieces([&reader](char* into, std::size_t max) { return reader.readBytes(into, max); },
                     pieceBytes);
  PieceDecodeSettings settings;
  settings.layout = RowLayout{fmt, o.format, o.header};
  settings.numbered = o.log != "-";
  settings.maxRecords = o.maxRecords;
  settings.report = o.report;
  // A null pointer stands for no limits table.
  settings.limits = limits ? &*limits : nullptr;
  settings.workers = workers;
  const WriteBytes writeCsv = [&csv](std::string_view bytes) { return csv.write(bytes); };
  // This writer is handed on only when problemSink is not null, so the lambda never runs without a
  // sink.
  const WriteBytes writeProblems = [problemSink](std::string_view bytes) {
    return problemSink->write(bytes);
  };
  Progress progress(reader.size(), ProgressStyleHere(o.progress));
  // The callback gets the running record count and redraws progress with the bytes read so far.
  PieceDecodeResult piece =
      DecodeInPieces(pieces, writeCsv, problemSink ? &writeProblems : nullptr, settings,
                     [&](std::int64_t records) { progress.update(reader.bytesRead(), records); });
  progress.clear();
  reader.close();

  Decoded decoded;
  decoded.outcome.linesRead = piece.lines;
  decoded.outcome.cutLines = piece.cutLines;
  decoded.outcome.failedFields = piece.tally.failedFields;
  decoded.outcome.missingFields = piece.tally.missingFields;
  decoded.outcome.overlongFrames = piece.tally.overlongFrames;
  decoded.outcome.bareMarkerLines = piece.bareMarkerLines;
  // Both the separator hint and the wrong-separator verdict are computed from the field tallies
  // against the chosen decimal separator.
  decoded.outcome.separatorHint = piece.tally.separatorHint(fmt);
  decoded.outcome.wrongSeparator = piece.tally.wrongSeparator(fmt);
  decoded.outcome.wideText = piece.wideText;
  decoded.records = piece.records;
  decoded.reported = std::move(piece.reported);
  // As on the sequential path, a read error is returned ahead of any write error.
  if (reader.error()) {
    decoded.error = reader.error();
    return decoded;
  }
  decoded.error = piece.error;
  // Problem counts are copied only when a problem report was written without error.
  if (!decoded.error && problemSink) {
    decoded.problemFields = piece.problems.fields;
    decoded.problemLines = piece.problems.lines;
    if (limits) decoded.limitViolations = piece.problems.violations;
  }
  return decoded;
}

}  // namespace ormis
