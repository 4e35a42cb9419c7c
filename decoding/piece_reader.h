// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

#include "decoding/frame_scanner.h"
#include "decoding/piece_text.h"

namespace ormis {

// Cuts a stream of text into pieces that each begin at a line start and end after a line end
// (the last one may end without), so that each piece scans alone exactly as it would inside
// the whole. Pieces are about pieceBytes long, longer only while a line goes on. A line that
// runs past maxLine keeps one byte beyond it, which is all the scanner needs to see it cut,
// and the rest up to its end is dropped, so a piece never grows without bound, even in a file
// without a single line end. Every road that reads a log in pieces cuts them here.
class PieceReader {
 public:
  // Reads at most max bytes into `into`; 0 at the end of the text (or on a failure, which the
  // reader's owner keeps track of).
  using Read = std::function<std::size_t(char* into, std::size_t max)>;

  static constexpr std::size_t kReadChunk = std::size_t{1} << 20;

  PieceReader(Read read, std::size_t pieceBytes, std::size_t maxLine = FrameScanner::kMaxLine,
              std::size_t readChunk = kReadChunk);

  // At the end of the text, a last line without its end is left unread rather than handed
  // out: a log that is still being written may finish it later. offset() stays at its start.
  void setWholeLinesOnly(bool on) { wholeLinesOnly_ = on; }

  // Replaces `piece` with the next piece; false when the text is used up. The piece's
  // capacity is reused, so callers can hand back the same buffers over and over.
  bool next(PieceText& piece);

  // Where the piece last handed out starts in the text read, and how many of the text's bytes
  // it stands for: its own and those dropped from its over-long lines.
  std::uint64_t pieceOffset() const { return pieceOffset_; }
  std::uint64_t pieceSpan() const { return pieceSpan_; }
  // Where the next piece starts in the text read.
  std::uint64_t offset() const { return carryOffset_; }

 private:
  // Bytes dropped from an over-long line: `count` of them where byte `at` of the buffer is.
  struct Dropped {
    std::size_t at;
    std::uint64_t count;
  };

  // Reads once more onto the end of `piece`; false at the end of the text.
  bool readMore(PieceText& piece);
  void drop(std::size_t at, std::uint64_t count);
  // Hands out the first `cut` bytes of `piece` and keeps the rest for the next piece.
  void cutAt(PieceText& piece, std::size_t cut);

  Read read_;
  std::size_t pieceBytes_;
  std::size_t maxLine_;
  std::size_t readChunk_;
  PieceText carry_;               // the start of the next piece
  std::vector<Dropped> dropped_;  // in the bytes being gathered, in order
  std::uint64_t carryOffset_ = 0;
  std::uint64_t pieceOffset_ = 0;
  std::uint64_t pieceSpan_ = 0;
  bool skipping_ = false;  // dropping the rest of a line that went past maxLine_
  bool ended_ = false;
  bool wholeLinesOnly_ = false;
};

}  // namespace ormis
