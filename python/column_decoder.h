// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "decoding/limits.h"
#include "decoding/number_format.h"
#include "decoding/piece_cuts.h"
#include "decoding/sys_line_decoder.h"

namespace ormis {

// The bytes of a capture, in memory or in a file read piece by piece, so that a file is
// never held whole beside the columns it becomes.
class CaptureBytes {
 public:
  static CaptureBytes InMemory(std::string_view bytes);
  // errno and nothing else on failure: the binding turns it into the matching OSError; or
  // kNotARegularFile for anything but a file (a FIFO is never waited on).
  static constexpr int kNotARegularFile = -1;
  static CaptureBytes OpenFile(const std::string& path, int& error);
  CaptureBytes(CaptureBytes&& other) noexcept;
  CaptureBytes& operator=(CaptureBytes&&) = delete;
  ~CaptureBytes();

  // Only `length` bytes from `offset` on, as if they were all there is.
  void narrow(std::uint64_t offset, std::uint64_t length);

  std::uint64_t size() const { return size_; }
  // Copies up to n bytes from offset on into `into`: how many (0 at the end), -1 on a read
  // error with errno kept.
  std::int64_t copy(std::uint64_t offset, char* into, std::size_t n) const;
  // The bytes from offset on, n of them (fewer at the end); `buffer` holds them when they
  // have to be read. false on a read error, with errno kept.
  bool view(std::uint64_t offset, std::size_t n, std::string& buffer, std::string_view& out) const;
  // When the file was last written and its metadata changed: at open, and now (the same for
  // bytes in memory; all -1 when it cannot be told).
  using Stamp = std::array<std::int64_t, 4>;
  const Stamp& stampAtOpen() const { return stamp_; }
  Stamp stampNow() const;

 private:
  CaptureBytes() = default;
  Stamp stamp_{};
  std::string_view memory_;
  int fd_ = -1;
  std::uint64_t base_ = 0;  // where the file's bytes begin
  std::uint64_t size_ = 0;
};

// A piece of a capture and what comes before it.
struct CapturePiece {
  std::uint64_t offset = 0;
  std::uint64_t size = 0;  // of the capture's bytes, over-long lines' dropped ends included
  PieceCount count;
  std::int64_t lineBase = 0;    // lines before it
  std::int64_t recordBase = 0;  // records before it
  std::size_t kept = 0;         // the bytes the piece holds once its over-long lines are cut
  std::uint64_t hash = 0;       // of those bytes, to tell them read again unchanged
};

struct ColumnSettings {
  NumberFormat fmt;
  std::int64_t maxRecords = -1;  // negative: no limit, counted from the capture's first record
  std::int64_t firstLine = 1;    // the number of the bytes' first line
  std::int64_t firstRecord = 1;  // the number the bytes' first frame gets
  unsigned jobs = 1;
  std::size_t pieceBytes = std::size_t{8} << 20;
};

// Where the decoded rows go, channel after channel: values[channel * rows + row].
struct ColumnTargets {
  double* values = nullptr;
  std::int64_t* line = nullptr;
  std::int64_t* captureTime = nullptr;  // nanoseconds since 1970 (UTC); kNoTime: none
  std::int64_t* problems = nullptr;
};
inline constexpr std::int64_t kNoTime = INT64_MIN;

// First pass: the pieces at line starts, with their counts and bases. false on a read error.
bool CutCapture(const CaptureBytes& bytes, const ColumnSettings& settings,
                std::vector<CapturePiece>& pieces);
// The counts of `length` bytes from `offset` on, which start at a line start, read a piece at a
// time into one buffer. false on a read error, with errno kept.
bool CountRange(const CaptureBytes& bytes, std::uint64_t offset, std::uint64_t length,
                PieceCount& count);

// The rows the pieces give: frames up to maxRecords.
std::int64_t RowsOf(const std::vector<CapturePiece>& pieces, const ColumnSettings& settings);

struct ColumnDecodeResult {
  bool readFailed = false;
  int readErrno = 0;
  bool changed = false;  // a piece did not hold the lines and frames it was counted with
  FieldTally tally;
  std::optional<std::string> failure;  // what a piece's decoding threw
};
// Second pass: each piece decoded on one of settings.jobs threads straight into its rows.
// A damaged field is NaN, as the csv format leaves its cell empty; problems counts the
// frame's damage as that format's column does.
ColumnDecodeResult DecodeColumns(const CaptureBytes& bytes, const std::vector<CapturePiece>& pieces,
                                 const ColumnSettings& settings, std::int64_t rows,
                                 const ColumnTargets& to);

// Both passes in one, for bytes whose lines and frames were counted before: each piece is
// read once, counted and decoded in turn, on one thread. `changed` when the bytes do not hold
// what was counted; no row beyond the counted ones is written.
ColumnDecodeResult DecodeCounted(const CaptureBytes& bytes, PieceCount count,
                                 const ColumnSettings& settings, const ColumnTargets& to);

// The problem report of a whole capture in the csv format, header first: the rows and order
// of the batch decoder's report, limit violations included when `limits` is given. false on
// a read error, with errno kept.
bool ProblemReportCsv(const CaptureBytes& bytes, const ColumnSettings& settings,
                      const LimitsTable* limits, std::string& out);

}  // namespace ormis
