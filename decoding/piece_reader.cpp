// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/piece_reader.h"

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
      // No read holds a whole line past the limit, so only a line begun before a read needs
      // cutting after it, and the pieces come out the same however the reads fall.
      readChunk_(std::clamp<std::size_t>(readChunk, 1, maxLine_ + 1)) {}

void PieceReader::drop(std::size_t at, std::uint64_t count) {
  if (count == 0) return;
  if (!dropped_.empty() && dropped_.back().at == at) {
    dropped_.back().count += count;
  } else {
    dropped_.push_back({at, count});
  }
}

bool PieceReader::readMore(PieceText& piece) {
  const std::size_t old = piece.size();
  // What is read while a line is skipped is dropped at once: a whole chunk, however little
  // the piece lacks.
  const std::size_t want =
      old < pieceBytes_ && !skipping_ ? std::min(pieceBytes_ - old, readChunk_) : readChunk_;
  // Reserved to the size a piece mostly reaches, not doubled past it.
  piece.reserve(std::max(old + want, pieceBytes_ + readChunk_));
  const std::size_t begun = skipping_ ? 0 : LastLineStart(piece);
  const std::size_t got = read_(piece.grow(want), want);
  piece.truncate(old + got);
  if (got == 0) return false;
  if (skipping_) {
    const char* from = piece.data() + old;
    const char* to = piece.data() + piece.size();
    const char* lineEnd = FindLineEnd(from, to);
    const auto skipped = static_cast<std::size_t>(lineEnd - from);
    piece.erase(old, skipped);
    drop(old, skipped);
    skipping_ = lineEnd == to;
    if (skipping_) return true;  // nothing but the line skipped was read
  } else {
    // The line begun before this read, should it end in it.
    const char* to = piece.data() + piece.size();
    const char* lineEnd = FindLineEnd(piece.data() + old, to);
    const auto length = static_cast<std::size_t>(lineEnd - (piece.data() + begun));
    if (lineEnd != to && length > maxLine_ + 1) {
      const std::size_t kept = begun + maxLine_ + 1;
      piece.erase(kept, length - (maxLine_ + 1));
      drop(kept, length - (maxLine_ + 1));
    }
  }
  // Only the line still open at the end can grow from read to read; whole lines are bounded
  // by the piece and the scanner cuts them itself.
  const std::size_t open = LastLineStart(piece);
  if (piece.size() - open > maxLine_ + 1) {
    const std::size_t kept = open + maxLine_ + 1;
    drop(kept, piece.size() - kept);
    piece.truncate(kept);
    skipping_ = true;
  }
  return true;
}

void PieceReader::cutAt(PieceText& piece, std::size_t cut) {
  std::uint64_t span = cut;
  // A line's dropped bytes lie where its kept bytes end, before its line end, so within the
  // piece unless the piece ends right there, at the end of the text.
  std::size_t before = 0;
  for (; before < dropped_.size() && dropped_[before].at <= cut; ++before)
    span += dropped_[before].count;
  dropped_.erase(dropped_.begin(), dropped_.begin() + static_cast<std::ptrdiff_t>(before));
  for (Dropped& d : dropped_) d.at -= cut;
  carry_.assign(piece.view().substr(cut));
  piece.truncate(cut);
  pieceOffset_ = carryOffset_;
  pieceSpan_ = span;
  carryOffset_ += span;
}

bool PieceReader::next(PieceText& piece) {
  piece.swap(carry_);
  carry_.clear();
  while (!ended_) {
    if (piece.size() >= pieceBytes_) {
      const std::size_t cut = LastLineCut(piece.view());
      if (cut != kNone) {
        cutAt(piece, cut);
        return true;
      }
    }
    if (!readMore(piece)) ended_ = true;
  }
  std::size_t cut = piece.size();
  if (wholeLinesOnly_) {
    cut = LastLineCut(piece.view());
    if (cut == kNone) cut = 0;
  }
  if (cut == 0) {
    // Nothing more to hand out; what is left stays unread, for a later look at the log.
    piece.clear();
    dropped_.clear();
    return false;
  }
  cutAt(piece, cut);
  // A line held back stays unread: the text's end has not settled it.
  carry_.clear();
  dropped_.clear();
  return true;
}

}  // namespace ormis
