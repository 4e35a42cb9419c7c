// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "decoding/scan_level.h"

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
  // with small inputs. A level the processor lacks falls back to the best it has.
  explicit FrameScanner(std::size_t maxLine = kMaxLine, ScanLevel level = BestScanLevel())
      : maxLine_(maxLine > 0 ? maxLine : 1),
        level_(ScanLevelAvailable(level) ? level : BestScanLevel()) {}

  struct IgnoreBareMarkers {
    void operator()(std::int64_t, std::string_view) const noexcept {}
  };

  // Where a frame's line stands: its number, counted from 1, and whether it was cut.
  struct Place {
    std::int64_t line = 0;
    bool cut = false;
  };
  // onFrame(line, markerOffset) for every line holding the marker, in order; or
  // onFrame(line, markerOffset, place) for callers that need to know where it was.
  // onBare(lineNumber, marker) for every line without the marker where its letters stand
  // alone before a control byte or at the line's end (FindBareMarker): a damaged frame that
  // becomes no record but is not mere chatter.
  template <typename F, typename B = IgnoreBareMarkers>
  void feed(std::string_view bytes, F&& onFrame, B&& onBare = B{});
  template <typename F, typename B = IgnoreBareMarkers>
  void finish(F&& onFrame, B&& onBare = B{});

  // How the text ends where it has no last line end. A capture may have been cut there, so
  // the field the end touches is left out (a line cut at the limit loses it the same way);
  // text typed or pasted whole keeps it.
  enum class TextEnd { MayBeCut, Whole };
  void setTextEnd(TextEnd end) { textEnd_ = end; }

  std::int64_t lines() const { return lines_; }
  std::int64_t cutLines() const { return cutLines_; }
  ScanLevel level() const { return level_; }

 private:
  void appendPartial(const char* from, const char* to);
  template <typename F>
  static void deliverFrame(F& onFrame, std::string_view line, std::size_t marker, Place place);
  template <typename F, typename B>
  void endPartial(F&& onFrame, B&& onBare, bool atTextEnd);
  // Past the line end at t; a CR at the end of the piece waits for the next one.
  const char* afterLineEnd(const char* t, const char* end);

  std::size_t maxLine_;
  ScanLevel level_;
  std::string partial_;
  bool inLine_ = false;     // a line began in an earlier piece and has not ended yet
  bool cut_ = false;        // that line went past maxLine_
  bool pendingCr_ = false;  // the last piece ended in CR; an LF first in the next is its pair
  TextEnd textEnd_ = TextEnd::MayBeCut;
  std::int64_t lines_ = 0;
  std::int64_t cutLines_ = 0;
};

// Helpers of the scanner, at the level given (which must be available) or the best one.
const char* FindLineEnd(const char* from, const char* to, ScanLevel level) noexcept;  // CR or LF
const char* FindMarker(const char* from, const char* to, ScanLevel level) noexcept;   // "SYS "
std::int64_t CountLineEnds(const char* from, const char* to,
                           ScanLevel level) noexcept;                    // CR LF counts once
const char* FindLastLineEnd(const char* from, const char* to) noexcept;  // last CR or LF
// The first "SYS" (any case) followed by a byte up to the blank: the marker, or the letters
// before a control byte.
const char* FindMarkerOrBare(const char* from, const char* to, ScanLevel level) noexcept;
// In a line without the marker, from `from` on: the marker's letters where they stand alone
// (after the line's start or a byte that is no letter or digit) and are followed by a control
// byte, or end the line ("RX SYS", "SYS\t125 ..."); the letters and that byte, or nothing.
// Words such as SYSTEM or FILESYS are no marker.
std::string_view FindBareMarker(std::string_view line, std::size_t from = 0) noexcept;
inline const char* FindLineEnd(const char* from, const char* to) noexcept {
  return FindLineEnd(from, to, BestScanLevel());
}
inline const char* FindMarker(const char* from, const char* to) noexcept {  // any case
  return FindMarker(from, to, BestScanLevel());
}
inline std::int64_t CountLineEnds(const char* from, const char* to) noexcept {
  return CountLineEnds(from, to, BestScanLevel());
}
inline const char* FindMarkerOrBare(const char* from, const char* to) noexcept {
  return FindMarkerOrBare(from, to, BestScanLevel());
}

// The same marker search over a whole line: the marker's offset, or npos.
inline std::size_t FindMarker(std::string_view line) noexcept {
  const char* at = FindMarker(line.data(), line.data() + line.size());
  return at ? static_cast<std::size_t>(at - line.data()) : std::string_view::npos;
}

}  // namespace ormis

#include "decoding/frame_scanner_inl.h"
