// SPDX-License-Identifier: GPL-3.0-or-later
#include "column_decoder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <limits>
#include <mutex>
#include <thread>

#include "decoding/capture_time.h"
#include "decoding/channel_table.h"
#include "decoding/content_hash.h"
#include "decoding/frame_scanner.h"
#include "decoding/piece_reader.h"
#include "decoding/record_limit.h"
#include "decoding/worker_guard.h"
#include "presentation/table_formats.h"

namespace ormis {

namespace {

std::array<std::int64_t, 4> StampOf(const struct stat& st) {
  return {st.st_mtim.tv_sec, st.st_mtim.tv_nsec, st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

}  // namespace

CaptureBytes CaptureBytes::InMemory(std::string_view bytes) {
  CaptureBytes b;
  b.memory_ = bytes;
  b.size_ = bytes.size();
  return b;
}

CaptureBytes CaptureBytes::OpenFile(const std::string& path, int& error) {
  CaptureBytes b;
  error = 0;
  // O_NONBLOCK: opening a FIFO would otherwise wait for a writer.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    error = errno;
    return b;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = ::fstat(fd, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
    ::close(fd);
    return b;
  }
  // Reads of a regular file never wait on O_NONBLOCK anyway; cleared all the same.
  if (const int flags = ::fcntl(fd, F_GETFL); flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  b.fd_ = fd;
  b.size_ = static_cast<std::uint64_t>(st.st_size);
  b.stamp_ = StampOf(st);
  return b;
}

CaptureBytes::Stamp CaptureBytes::stampNow() const {
  if (fd_ < 0) return stamp_;
  struct stat st {};
  if (::fstat(fd_, &st) != 0) return {-1, -1, -1, -1};
  return StampOf(st);
}

CaptureBytes::CaptureBytes(CaptureBytes&& other) noexcept
    : memory_(other.memory_), fd_(other.fd_), base_(other.base_), size_(other.size_) {
  other.fd_ = -1;
}

CaptureBytes::~CaptureBytes() {
  if (fd_ >= 0) ::close(fd_);
}

void CaptureBytes::narrow(std::uint64_t offset, std::uint64_t length) {
  offset = std::min(offset, size_);
  length = std::min(length, size_ - offset);
  if (fd_ < 0) memory_ = memory_.substr(static_cast<std::size_t>(offset), length);
  base_ += offset;
  size_ = length;
}

bool CaptureBytes::view(std::uint64_t offset, std::size_t n, std::string& buffer,
                        std::string_view& out) const {
  if (offset >= size_) {
    out = {};
    return true;
  }
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
  if (fd_ < 0) {
    out = memory_.substr(static_cast<std::size_t>(offset), n);
    return true;
  }
  buffer.resize(n);
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r =
        ::pread(fd_, buffer.data() + got, n - got, static_cast<off_t>(base_ + offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return false;
    if (r == 0) break;  // cut short while read: what there is
    got += static_cast<std::size_t>(r);
  }
  buffer.resize(got);
  out = buffer;
  return true;
}

std::int64_t CaptureBytes::copy(std::uint64_t offset, char* into, std::size_t n) const {
  if (offset >= size_) return 0;
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset));
  if (fd_ < 0) {
    std::copy_n(memory_.data() + offset, n, into);
    return static_cast<std::int64_t>(n);
  }
  for (;;) {
    const ssize_t r = ::pread(fd_, into, n, static_cast<off_t>(base_ + offset));
    if (r < 0 && errno == EINTR) continue;
    return r;  // fewer when the file was cut short while read
  }
}

namespace {

// The bytes from `from` up to `end` as a stream, for a piece reader; a read error ends the
// stream and is kept in `error`.
PieceReader::Read ReadStretch(const CaptureBytes& bytes, std::uint64_t from, std::uint64_t end,
                              int& error) {
  return [&bytes, at = from, end, &error](char* into, std::size_t max) mutable -> std::size_t {
    if (error != 0 || at >= end) return 0;
    const auto n = static_cast<std::size_t>(std::min<std::uint64_t>(max, end - at));
    const std::int64_t got = bytes.copy(at, into, n);
    if (got < 0) {
      error = errno != 0 ? errno : EIO;
      return 0;
    }
    at += static_cast<std::uint64_t>(got);
    return static_cast<std::size_t>(got);
  };
}

std::uint64_t HashOf(std::string_view text) {
  ContentHash hash;
  hash.update(text.data(), text.size());
  return hash.value();
}

// Reads a piece again as the first pass read it, so an over-long line is dropped again and
// the piece stays as small as it was then. Asked for more than it holds, the reader reads
// the whole stretch rather than cut it at a line end of its own. 0, or the errno of a read.
int ReadPieceAgain(const CaptureBytes& bytes, const CapturePiece& piece, PieceText& text) {
  int error = 0;
  PieceReader reader(ReadStretch(bytes, piece.offset, piece.offset + piece.size, error),
                     piece.kept + 1);
  if (!reader.next(text)) text.clear();
  return error;
}

bool SameAsFirstRead(const PieceText& text, const CapturePiece& piece) {
  return text.size() == piece.kept && HashOf(text.view()) == piece.hash;
}

}  // namespace

bool CutCapture(const CaptureBytes& bytes, const ColumnSettings& settings,
                std::vector<CapturePiece>& pieces) {
  pieces.clear();
  int error = 0;
  PieceReader reader(ReadStretch(bytes, 0, bytes.size(), error), settings.pieceBytes);
  PieceText text;
  std::int64_t lines = 0;
  std::int64_t records = 0;
  while (reader.next(text)) {
    CapturePiece piece;
    piece.offset = reader.pieceOffset();
    piece.size = reader.pieceSpan();
    piece.kept = text.size();
    piece.hash = HashOf(text.view());
    piece.count = CountLinesAndFrames(text.view());
    piece.lineBase = lines;
    piece.recordBase = records;
    lines += piece.count.lines;
    records += piece.count.frames;
    pieces.push_back(piece);
  }
  if (error != 0) {
    errno = error;
    return false;
  }
  return true;
}

bool CountRange(const CaptureBytes& bytes, std::uint64_t offset, std::uint64_t length,
                PieceCount& count) {
  count = {};
  constexpr std::size_t kRead = std::size_t{1} << 20;  // read and counted while in the cache
  std::string buffer;
  FrameScanner scanner;
  auto onFrame = [&count](std::string_view, std::size_t) { ++count.frames; };
  for (std::uint64_t at = 0; at < length;) {
    std::string_view text;
    const auto want = static_cast<std::size_t>(std::min<std::uint64_t>(kRead, length - at));
    if (!bytes.view(offset + at, want, buffer, text)) return false;
    if (text.empty()) break;  // the file shrank
    scanner.feed(text, onFrame);
    at += text.size();
  }
  scanner.finish(onFrame);
  count.lines = scanner.lines();
  return true;
}

namespace {

// Records numbered from the capture's first frame; maxRecords counts from there.
std::int64_t KeptOf(std::int64_t before, std::int64_t frames, const ColumnSettings& settings) {
  return RecordLimit{settings.maxRecords}.keptOf(before, frames);
}

std::int64_t RecordsBefore(const ColumnSettings& settings) {
  return std::max<std::int64_t>(settings.firstRecord - 1, 0);
}

std::int64_t CaptureNanoseconds(std::string_view line) {
  const std::optional<CaptureTime> time = ParseCaptureTime(line);
  if (!time) return kNoTime;
  constexpr std::int64_t kLimit = std::numeric_limits<std::int64_t>::max() / 1000000000 - 1;
  if (time->seconds > kLimit || time->seconds < -kLimit) return kNoTime;
  return time->seconds * 1000000000 + time->nanoseconds;
}

// Decodes the frames of a piece whose first line and frame come after lineBase lines and
// recordBase frames, into the rows below `end` (frames past it are only counted), and
// returns the lines and frames it holds.
PieceCount DecodePiece(std::string_view text, std::int64_t lineBase, std::int64_t recordBase,
                       std::int64_t end, const ColumnSettings& settings, std::int64_t rows,
                       const ColumnTargets& to, FieldTally& tally) {
  std::int64_t row = recordBase;
  // Every cell a frame leaves unwritten is damaged and becomes NaN, so the values are not
  // cleared between frames.
  std::array<double, CHANNEL_COUNT> values{};
  constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
  auto onFrame = [&](std::string_view line, std::size_t marker, FrameScanner::Place place) {
    if (row >= end) {
      ++row;
      return;
    }
    const std::string_view fields = line.substr(marker + kSysMarker.size());
    // The piece's bytes after the frame may be read, though they are no part of it; a line
    // the scanner hands over from its own buffer (the last, without its end) has none.
    const auto textEnd = reinterpret_cast<std::uintptr_t>(text.data() + text.size());
    const auto fieldsEnd = reinterpret_cast<std::uintptr_t>(fields.data() + fields.size());
    const bool inText =
        reinterpret_cast<std::uintptr_t>(text.data()) <= fieldsEnd && fieldsEnd <= textEnd;
    const std::size_t readableAfter = inText ? textEnd - fieldsEnd : 0;
    const FieldConversion conversion = DecodeSysFields(fields, values, settings.fmt, readableAfter);
    tally.add(fields, conversion, settings.fmt);
    const RowDamage damage = RowDamageOf(conversion);
    for (int c = 0; c < CHANNEL_COUNT; ++c) {
      to.values[static_cast<std::int64_t>(c) * rows + row] =
          (damage.cells >> c) & 1u ? kNaN : values[static_cast<std::size_t>(c)];
    }
    to.line[row] = settings.firstLine + lineBase + place.line - 1;
    to.captureTime[row] = CaptureNanoseconds(line);
    to.problems[row] = damage.count;
    ++row;
  };
  FrameScanner scanner;
  scanner.feed(text, onFrame);
  scanner.finish(onFrame);
  return PieceCount{scanner.lines(), row - recordBase};
}

}  // namespace

ColumnDecodeResult DecodeCounted(const CaptureBytes& bytes, PieceCount count,
                                 const ColumnSettings& settings, const ColumnTargets& to) {
  ColumnDecodeResult result;
  const std::int64_t rows = KeptOf(RecordsBefore(settings), count.frames, settings);
  int error = 0;
  PieceReader reader(ReadStretch(bytes, 0, bytes.size(), error), settings.pieceBytes);
  PieceText text;
  PieceCount before;
  while (reader.next(text)) {
    // Counted as it is decoded; no row past the counted ones is written.
    const PieceCount found = DecodePiece(text.view(), before.lines, before.frames, rows, settings,
                                         rows, to, result.tally);
    before.lines += found.lines;
    before.frames += found.frames;
    if (before.frames > count.frames) {
      result.changed = true;
      return result;
    }
  }
  if (error != 0) {
    result.readFailed = true;
    result.readErrno = error;
    return result;
  }
  result.changed |= before.lines != count.lines || before.frames != count.frames;
  return result;
}

std::int64_t RowsOf(const std::vector<CapturePiece>& pieces, const ColumnSettings& settings) {
  std::int64_t frames = 0;
  for (const CapturePiece& p : pieces) frames += p.count.frames;
  return KeptOf(RecordsBefore(settings), frames, settings);
}

ColumnDecodeResult DecodeColumns(const CaptureBytes& bytes, const std::vector<CapturePiece>& pieces,
                                 const ColumnSettings& settings, std::int64_t rows,
                                 const ColumnTargets& to) {
  ColumnDecodeResult result;
  std::atomic<std::size_t> next{0};
  std::mutex mutex;
  auto work = [&] {
    PieceText text;
    FieldTally tally;
    bool failed = false;
    int failure = 0;
    bool changed = false;
    for (std::size_t i; (i = next.fetch_add(1)) < pieces.size();) {
      const CapturePiece& piece = pieces[i];
      const std::int64_t end = piece.recordBase + KeptOf(RecordsBefore(settings) + piece.recordBase,
                                                         piece.count.frames, settings);
      if (end <= piece.recordBase) continue;  // past max_records
      if (const int error = ReadPieceAgain(bytes, piece, text); error != 0) {
        failed = true;
        failure = error;
        break;
      }
      // Bytes of the first pass that read otherwise now: the rows would mix two versions.
      if (!SameAsFirstRead(text, piece)) changed = true;
      const PieceCount found = DecodePiece(text.view(), piece.lineBase, piece.recordBase, end,
                                           settings, rows, to, tally);
      // Rows left unwritten or numbered wrong: the capture changed between the passes.
      if (found.frames != piece.count.frames || found.lines != piece.count.lines) changed = true;
    }
    std::lock_guard lock(mutex);
    result.tally.add(tally);
    result.changed |= changed;
    if (failed && !result.readFailed) {
      result.readFailed = true;
      result.readErrno = failure;
    }
  };
  const unsigned jobs = std::clamp<unsigned>(
      settings.jobs, 1, static_cast<unsigned>(std::max<std::size_t>(pieces.size(), 1)));
  // A piece that throws (memory, say) ends as an error of the call, never of the process.
  const auto onFailure = [&](const WorkerFailure& failure) {
    std::lock_guard lock(mutex);
    if (!result.failure) result.failure = failure.text();
  };
  {
    std::vector<std::jthread> threads;
    for (unsigned j = 1; j < jobs; ++j) threads.push_back(GuardedThread(work, onFailure));
    if (const std::optional<WorkerFailure> failure = RunGuarded(work)) onFailure(*failure);
  }
  // Each piece read the same twice may still have been read at another time than the
  // others, of another version of a file written to meanwhile. Only if the file, untouched
  // while it is read once more, holds what was read are the rows of one version (bytes
  // appended after them change nothing).
  if (const CaptureBytes::Stamp before = bytes.stampNow();
      !result.changed && !result.readFailed && before != bytes.stampAtOpen()) {
    PieceText text;
    for (const CapturePiece& piece : pieces) {
      if (ReadPieceAgain(bytes, piece, text) != 0 || !SameAsFirstRead(text, piece)) {
        result.changed = true;
        break;
      }
    }
    if (bytes.stampNow() != before) result.changed = true;
  }
  return result;
}

}  // namespace ormis
