// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace ormis {

// Pieces of a log cut at line starts scan alone exactly as they would inside the whole, so
// they can be decoded anywhere (another thread, another machine) once they know how many
// lines and frames came before them.

// Where the last whole line of `text` ends: after the last LF, or after a CR that is not the
// last byte (a CR there may still be half of a CR LF). npos when no line ends in the text.
std::size_t LastLineCut(std::string_view text) noexcept;

// Where the first line of `text` ends and the next begins: after the first LF, or after the
// first CR that is not followed by LF. npos when that is not settled within the text (no line
// end, or a CR as the last byte, which may be half of a CR LF). Given the bytes from one
// before a position on, the first line start at or after that position.
std::size_t FirstLineStart(std::string_view text) noexcept;

// What a piece holds, counted as the scanner counts: lines (a last one without its end
// too, a line past the length limit once) and frames, which become records; lines whose
// marker has no blank after it are no frames.
struct PieceCount {
  std::int64_t lines = 0;
  std::int64_t frames = 0;
};
PieceCount CountLinesAndFrames(std::string_view piece);

}  // namespace ormis
