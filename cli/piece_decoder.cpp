// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/piece_decoder.h"

#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "decoding/capture_time.h"
#include "decoding/frame_scanner.h"
#include "decoding/record_limit.h"
#include "presentation/csv_export.h"
#include "presentation/problem_report.h"

namespace ormis {
namespace {

// A marked line of a piece.
struct Frame {
  std::uint32_t offset = 0;  // in the piece's text, or in its copies
  std::uint32_t length = 0;
  std::uint32_t marker = 0;
  bool copied = false;  // a cut line, which the scanner hands over from its own buffer
  bool cut = false;
  bool bare = false;      // no frame: a line whose marker has no blank after it, the marker copied
  std::int64_t line = 0;  // in the piece, from 1
};

struct Piece {
  std::uint64_t seq = 0;
  PieceText text;
  // Found by the scan.
  std::vector<Frame> frames;
  std::string copies;
  std::int64_t lines = 0;
  std::int64_t cutLines = 0;
  std::int64_t records = 0;  // frames that are not bare
  std::int64_t bareLines = 0;
  // Lines and frames of the pieces before.
  std::int64_t lineBase = 0;
  std::int64_t recordBase = 0;
  // Made by the decoding.
  std::string rows;
  std::string problems;
  std::int64_t kept = 0;
  FieldTally tally;
  ProblemCounts counts;
  std::optional<TelemetryRecord> reported;
  std::exception_ptr failure;  // what its worker threw
  bool done = false;
  // Its rows and problems so far wait to be written before its decoding goes on: one frame
  // may give thousands of bytes of problems, so a piece's output is written in parts.
  bool partReady = false;

  void reset(std::uint64_t number) {
    seq = number;
    frames.clear();
    copies.clear();
    records = 0;
    bareLines = 0;
    rows.clear();
    problems.clear();
    kept = 0;
    tally = FieldTally{};
    counts = ProblemCounts{};
    reported.reset();
    failure = nullptr;
    done = false;
    partReady = false;
  }
};

// The output a piece may hold before it waits for the writer.
constexpr std::size_t kPieceOutputCap = std::size_t{1} << 20;

class Workers {
 public:
  Workers(const PieceDecodeSettings& settings, bool withProblems)
      : settings_(settings), withProblems_(withProblems) {
    const unsigned n = settings.workers > 0 ? settings.workers : 1;
    for (unsigned i = 0; i < n; ++i) threads_.emplace_back([this] { work(); });
  }
  ~Workers() {
    {
      std::lock_guard lock(mutex_);
      closing_ = true;
    }
    queued_.notify_all();
    written_.notify_all();
    for (std::jthread& thread : threads_) thread.join();
  }
  Workers(const Workers&) = delete;
  Workers& operator=(const Workers&) = delete;

  void add(Piece* piece) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(piece);
    }
    queued_.notify_one();
  }
  // Until the piece is decoded, or a part of its output is ready to be written; true when
  // it is done.
  bool waitFor(const Piece& piece) {
    std::unique_lock lock(mutex_);
    finished_.wait(lock, [&piece] { return piece.done || piece.partReady; });
    return piece.done;
  }
  // The part handed over is written: the piece's decoding goes on.
  void written(Piece& piece) {
    {
      std::lock_guard lock(mutex_);
      piece.rows.clear();
      piece.problems.clear();
      piece.partReady = false;
    }
    written_.notify_all();
  }

 private:
  Piece* take() {
    std::unique_lock lock(mutex_);
    queued_.wait(lock, [this] { return !queue_.empty() || closing_; });
    if (queue_.empty()) return nullptr;
    Piece* piece = queue_.front();
    queue_.pop_front();
    return piece;
  }

  void work() {
    // Pieces are taken in order and each is scanned before its worker waits, so the piece
    // a worker waits on is always being scanned by another.
    while (Piece* piece = take()) {
      // What a piece throws (memory ran out) is handed to the writer with the piece; the
      // counting still goes on, or the workers behind it would wait for ever.
      std::exception_ptr failure;
      try {
        scan(*piece);
      } catch (...) {
        failure = std::current_exception();
      }
      {
        std::unique_lock lock(mutex_);
        counted_.wait(lock, [&] { return nextToCount_ == piece->seq; });
        piece->lineBase = lineBase_;
        piece->recordBase = recordBase_;
        lineBase_ += piece->lines;
        recordBase_ += piece->records;
        ++nextToCount_;
      }
      counted_.notify_all();
      if (!failure) {
        try {
          decode(*piece);
        } catch (...) {
          failure = std::current_exception();
        }
      }
      {
        std::lock_guard lock(mutex_);
        piece->failure = failure;
        piece->done = true;
      }
      finished_.notify_all();
    }
  }

  static void scan(Piece& piece) {
    const std::string_view text = piece.text.view();
    const auto begin = reinterpret_cast<std::uintptr_t>(text.data());
    auto onFrame = [&piece, begin, end = begin + text.size()](
                       std::string_view line, std::size_t marker, FrameScanner::Place place) {
      Frame frame;
      frame.length = static_cast<std::uint32_t>(line.size());
      frame.marker = static_cast<std::uint32_t>(marker);
      frame.cut = place.cut;
      frame.line = place.line;
      const auto at = reinterpret_cast<std::uintptr_t>(line.data());
      if (at >= begin && at + line.size() <= end) {
        frame.offset = static_cast<std::uint32_t>(at - begin);
      } else {
        frame.copied = true;
        frame.offset = static_cast<std::uint32_t>(piece.copies.size());
        piece.copies.append(line);
      }
      piece.frames.push_back(frame);
      ++piece.records;
    };
    auto onBare = [&piece](std::int64_t line, std::string_view marker) {
      Frame frame;
      frame.bare = frame.copied = true;
      frame.offset = static_cast<std::uint32_t>(piece.copies.size());
      frame.length = static_cast<std::uint32_t>(marker.size());
      frame.line = line;
      piece.copies.append(marker);
      piece.frames.push_back(frame);
      ++piece.bareLines;
    };
    FrameScanner scanner;
    scanner.feed(text, onFrame, onBare);
    scanner.finish(onFrame, onBare);
    piece.lines = scanner.lines();
    piece.cutLines = scanner.cutLines();
  }

  // Hands what the piece holds to the writer, once the pieces before it are written.
  void handOver(Piece& piece) {
    std::unique_lock lock(mutex_);
    piece.partReady = true;
    finished_.notify_all();
    written_.wait(lock, [&] { return !piece.partReady || closing_; });
    if (closing_) {  // the run is failing: nothing more is written
      piece.rows.clear();
      piece.problems.clear();
    }
  }

  void decode(Piece& piece) {
    const RowLayout& layout = settings_.layout;
    const NumberFormat fmt = layout.fmt;
    const bool jsonl = layout.table == TableFormat::Jsonl;
    // The classic CSV needs no values unless frames are checked for problems.
    const bool rowsFromText = !layout.table && !withProblems_;
    TelemetryRecord record;
    FieldConversion conversion;
    std::int64_t number = piece.recordBase;
    for (const Frame& frame : piece.frames) {
      if (piece.rows.size() + piece.problems.size() >= kPieceOutputCap) handOver(piece);
      const std::string_view source = frame.copied ? piece.copies : piece.text.view();
      const std::string_view line = source.substr(frame.offset, frame.length);
      const std::int64_t lineNumber = piece.lineBase + frame.line;
      if (frame.bare) {
        if (withProblems_)
          AppendBareMarkerProblem(piece.problems, lineNumber, line, piece.counts, layout.table);
        continue;
      }
      const std::string_view fromMarker = line.substr(frame.marker);
      ++number;
      if (!RecordLimit{settings_.maxRecords}.keeps(number)) {
        if (!withProblems_) continue;
        AppendBeyondLimitProblems(piece.problems, lineNumber, frame.cut, piece.counts,
                                  layout.table);
        continue;
      }
      // The frame's upper-cased text is only wanted for the record report.
      const std::string_view fields = fromMarker.substr(kSysMarker.size());
      // The bytes after the line, up to the end of its text, may be read.
      const std::size_t readableAfter = source.size() - (frame.offset + frame.length);
      if (rowsFromText) {
        piece.tally.add(fields, AppendCsvRowOfFields(piece.rows, fields, fmt, readableAfter), fmt);
      } else {
        record.value.fill(0);
        conversion = DecodeSysFields(fields, record.value, fmt, readableAfter);
        piece.tally.add(fields, conversion, fmt);
      }
      ++piece.kept;
      if (number == settings_.report) {
        piece.reported.emplace();
        DecodeSysLineOverSlot(fromMarker, *piece.reported, fmt);
      }
      if (withProblems_) {
        AppendDecodedFrameProblems(piece.problems, lineNumber, number, fromMarker, frame.cut,
                                   record, settings_.limits, fmt, piece.counts, layout.table);
      }
      if (rowsFromText) continue;  // the row is written
      if (!layout.table) {
        AppendCsvRow(piece.rows, record.value, fmt);
      } else if (jsonl) {
        const std::optional<CaptureTime> time = ParseCaptureTime(line);
        AppendTableRow(piece.rows, *layout.table, record.value, RowDamageOf(conversion),
                       settings_.numbered ? lineNumber : 0, time ? time->text : std::string_view());
      } else {
        AppendTableRow(piece.rows, *layout.table, record.value, RowDamageOf(conversion), 0, {});
      }
    }
  }

  const PieceDecodeSettings& settings_;
  const bool withProblems_;
  std::mutex mutex_;
  std::condition_variable queued_;
  std::condition_variable counted_;
  std::condition_variable finished_;
  std::condition_variable written_;
  std::deque<Piece*> queue_;
  bool closing_ = false;
  std::uint64_t nextToCount_ = 0;
  std::int64_t lineBase_ = 0;
  std::int64_t recordBase_ = 0;
  std::vector<std::jthread> threads_;
};

}  // namespace

PieceDecodeResult DecodeInPieces(PieceReader& pieces, const WriteBytes& writeRows,
                                 const WriteBytes* writeProblems,
                                 const PieceDecodeSettings& settings,
                                 const std::function<void(std::int64_t)>& progress) {
  PieceDecodeResult result;
  auto write = [&result](const WriteBytes& to, std::string_view bytes) {
    if (!result.error && !bytes.empty()) result.error = to(bytes);
  };
  {
    std::string header;
    if (settings.layout.header) {
      if (settings.layout.table) {
        AppendTableHeader(header, *settings.layout.table);
      } else {
        AppendCsvHeader(header);
      }
    }
    write(writeRows, header);
    if (writeProblems) {
      header.clear();
      AppendProblemHeader(header, settings.layout.table);
      write(*writeProblems, header);
    }
  }

  // One piece per worker, one being written and one being read keep every worker busy.
  const std::size_t inFlightMax = std::max(1u, settings.workers) + 2;
  std::deque<std::unique_ptr<Piece>> inFlight;
  std::vector<std::unique_ptr<Piece>> spare;
  Workers workers(settings, writeProblems != nullptr);
  std::uint64_t seq = 0;
  bool reading = true;
  while (reading || !inFlight.empty()) {
    if (reading && inFlight.size() < inFlightMax) {
      std::unique_ptr<Piece> piece;
      if (!spare.empty()) {
        piece = std::move(spare.back());
        spare.pop_back();
      } else {
        piece = std::make_unique<Piece>();
      }
      // A failed write stops the reading; the pieces under way still finish.
      if (result.error || !pieces.next(piece->text)) {
        reading = false;
        spare.push_back(std::move(piece));
        continue;
      }
      if (seq == 0) {
        result.wideText = LooksLikeWideText(piece->text.view().substr(0, kEncodingSample));
      }
      piece->reset(seq++);
      workers.add(piece.get());
      inFlight.push_back(std::move(piece));
      continue;
    }
    Piece& oldest = *inFlight.front();
    // Parts of its output first, while it is decoded.
    while (!workers.waitFor(oldest)) {
      write(writeRows, oldest.rows);
      if (writeProblems) write(*writeProblems, oldest.problems);
      workers.written(oldest);
    }
    if (oldest.failure) std::rethrow_exception(oldest.failure);
    write(writeRows, oldest.rows);
    if (writeProblems) write(*writeProblems, oldest.problems);
    result.records += oldest.kept;
    result.lines += oldest.lines;
    result.cutLines += oldest.cutLines;
    result.bareMarkerLines += oldest.bareLines;
    result.tally.add(oldest.tally);
    result.problems.add(oldest.counts);
    if (oldest.reported) result.reported = std::move(*oldest.reported);
    if (progress) progress(result.records);
    spare.push_back(std::move(inFlight.front()));
    inFlight.pop_front();
  }
  return result;
}

}  // namespace ormis
