// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/piece_reader.h"

#include <algorithm>
#include <utility>

#include "decoding/piece_cuts.h"

namespace ormis {
namespace {

constexpr std::size_t kNone = std::string_view::npos;

// Where the unfinished line at the end of the text starts; a CR that ends the text ends a
// line whatever follows.
std::size_t LastLineStart(const PieceText& text) {
  const char* begin = text.data();
  const char* last = FindLastLineEnd(begin, begin + text.size());
  return last ? static_cast<std::size_t>(last + 1 - begin) : 0;
}

}  // namespace

PieceReader::PieceReader(Read read, std::size_t pieceBytes, std::size_t maxLine,
                         std::size_t readChunk)
    : read_(std::move(read)),
      pieceBytes_(std::max<std::size_t>(pieceBytes, 1)),
      maxLine_(std::max<std::size_t>(maxLine, 1)),
      readChunk_(std::max<std::size_t>(readChunk, 1)) {}

bool PieceReader::readMore(PieceText& piece) {
  const std::size_t old = piece.size();
  const std::size_t want = old < pieceBytes_ ? std::min(pieceBytes_ - old, readChunk_) : readChunk_;
  // Reserved to the size a piece mostly reaches, not doubled past it.
  piece.reserve(std::max(old + want, pieceBytes_ + readChunk_));
  const std::size_t got = read_(piece.grow(want), want);
  piece.truncate(old + got);
  if (got == 0) return false;
  if (skipping_) {
    const char* from = piece.data() + old;
    const char* to = piece.data() + piece.size();
    const char* lineEnd = FindLineEnd(from, to);
    piece.erase(old, static_cast<std::size_t>(lineEnd - from));
    skipping_ = lineEnd == to;
  }
  // Only the line still open at the end can grow from read to read; whole lines are bounded
  // by the piece and the scanner cuts them itself.
  const std::size_t open = LastLineStart(piece);
  if (piece.size() - open > maxLine_ + 1) {
    piece.truncate(open + maxLine_ + 1);
    skipping_ = true;
  }
  return true;
}

bool PieceReader::next(PieceText& piece) {
  piece.swap(carry_);
  carry_.clear();
  while (!ended_) {
    if (piece.size() >= pieceBytes_) {
      const std::size_t cut = LastLineCut(piece.view());
      if (cut != kNone) {
        carry_.assign(piece.view().substr(cut));
        piece.truncate(cut);
        return true;
      }
    }
    if (!readMore(piece)) ended_ = true;
  }
  return !piece.empty();
}

}  // namespace ormis
