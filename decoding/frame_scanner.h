#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ormis {

// Finds the lines that hold "SYS " in a stream of bytes that arrive in pieces of any size.
// CR LF, a lone CR and a lone LF each end a line; a last line without an end is a line too.
// A line longer than the limit (kMaxLine) is read only up to there, and counted, so memory stays
// bounded whatever the input. Lines without the marker are only counted: inside a piece
// they are never copied or split one by one, which keeps noisy captures fast.
class FrameScanner {
 public:
  static constexpr std::size_t kMaxLine = std::size_t{1} << 20;

  // Loads use kMaxLine; a small limit lets tests and the fuzzer reach the long-line paths
  // with small inputs.
  explicit FrameScanner(std::size_t maxLine = kMaxLine) : maxLine_(maxLine > 0 ? maxLine : 1) {}

  // Where a frame's line stands: its number, counted from 1, and whether it was cut.
  struct Place {
    std::int64_t line = 0;
    bool cut = false;
  };
  // onFrame(line, markerOffset) for every line holding the marker, in order; or
  // onFrame(line, markerOffset, place) for callers that need to know where it was.
  template <typename F>
  void feed(std::string_view bytes, F&& onFrame);
  template <typename F>
  void finish(F&& onFrame);

  std::int64_t lines() const { return lines_; }
  std::int64_t cutLines() const { return cutLines_; }

 private:
  void appendPartial(const char* from, const char* to);
  template <typename F>
  static void hand(F& onFrame, std::string_view line, std::size_t marker, Place place);
  template <typename F>
  void endPartial(F&& onFrame);
  // Past the line end at t; a CR at the end of the piece waits for the next one.
  const char* afterLineEnd(const char* t, const char* end);

  std::size_t maxLine_;
  std::string partial_;
  bool inLine_ = false;     // a line began in an earlier piece and has not ended yet
  bool cut_ = false;        // that line went past maxLine_
  bool pendingCr_ = false;  // the last piece ended in CR; an LF first in the next is its pair
  std::int64_t lines_ = 0;
  std::int64_t cutLines_ = 0;
};

// Helpers of the scanner, vectorised where the processor allows.
const char* FindLineEnd(const char* from, const char* to) noexcept;      // first CR or LF
const char* FindLastLineEnd(const char* from, const char* to) noexcept;  // last CR or LF
const char* FindMarker(const char* from, const char* to) noexcept;       // first "SYS ", any case
std::int64_t CountLineEnds(const char* from, const char* to) noexcept;   // CR LF counts once

// The same marker search over a whole line: the marker's offset, or npos.
inline std::size_t FindMarker(std::string_view line) noexcept {
  const char* at = FindMarker(line.data(), line.data() + line.size());
  return at ? static_cast<std::size_t>(at - line.data()) : std::string_view::npos;
}

}  // namespace ormis

#include "decoding/frame_scanner_inl.h"
