// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/piece_cuts.h"

#include "decoding/frame_scanner.h"

namespace ormis {

std::size_t LastLineCut(std::string_view text) noexcept {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* last = FindLastLineEnd(begin, end);
  // A CR as the very last byte may be half of a CR LF, so the search steps back to the line end
  // before it: "a\nb\r" is cut after "a\n", at 2.
  if (last && *last == '\r' && last + 1 == end) last = FindLastLineEnd(begin, last);
  return last ? static_cast<std::size_t>(last + 1 - begin) : std::string_view::npos;
}

std::size_t FirstLineStart(std::string_view text) noexcept {
  const char* begin = text.data();
  const char* end = begin + text.size();
  const char* first = FindLineEnd(begin, end);
  if (first == end) return std::string_view::npos;
  if (*first == '\r') {
    if (first + 1 == end) return std::string_view::npos;
    // CR LF counts as one line end, so the next line starts after the LF.
    if (first[1] == '\n') ++first;
  }
  return static_cast<std::size_t>(first + 1 - begin);
}

PieceCount CountLinesAndFrames(std::string_view piece) {
  PieceCount count;
  auto onFrame = [&count](std::string_view, std::size_t) { ++count.frames; };
  FrameScanner scanner;
  scanner.feed(piece, onFrame);
  // finish() counts a last line without its end, as the scanner would inside the whole.
  scanner.finish(onFrame);
  count.lines = scanner.lines();
  return count;
}

}  // namespace ormis
