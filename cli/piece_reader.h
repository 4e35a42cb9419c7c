// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

#include "cli/piece_text.h"

#include "decoding/frame_scanner.h"

namespace ormis {

// Cuts a stream of text into pieces that each begin at a line start and end after a line end
// (the last one may end without), so that each piece scans alone exactly as it would inside
// the whole. Pieces are about pieceBytes long, longer only while a line goes on. A line that
// runs past maxLine keeps one byte beyond it, which is all the scanner needs to see it cut,
// and the rest up to its end is dropped, so a piece never grows without bound.
class PieceReader {
 public:
  // Reads at most max bytes into `into`; 0 at the end of the text (or on a failure, which the
  // reader's owner keeps track of).
  using Read = std::function<std::size_t(char* into, std::size_t max)>;

  static constexpr std::size_t kReadChunk = std::size_t{1} << 20;

  PieceReader(Read read, std::size_t pieceBytes, std::size_t maxLine = FrameScanner::kMaxLine,
              std::size_t readChunk = kReadChunk);

  // Replaces `piece` with the next piece; false when the text is used up. The piece's
  // capacity is reused, so callers can hand back the same buffers over and over.
  bool next(PieceText& piece);

 private:
  // Reads once more onto the end of `piece`; false at the end of the text.
  bool readMore(PieceText& piece);

  Read read_;
  std::size_t pieceBytes_;
  std::size_t maxLine_;
  std::size_t readChunk_;
  PieceText carry_;        // the start of the next piece
  bool skipping_ = false;  // dropping the rest of a line that went past maxLine_
  bool ended_ = false;
};

}  // namespace ormis
