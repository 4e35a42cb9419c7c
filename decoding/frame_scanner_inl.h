// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Template bodies of FrameScanner; included from frame_scanner.h.

#include <algorithm>
#include <type_traits>

namespace ormis {

// Callers that do not need the place keep the two-argument form.
template <typename F>
void FrameScanner::deliverFrame(F& onFrame, std::string_view line, std::size_t marker,
                                Place place) {
  if constexpr (std::is_invocable_v<F&, std::string_view, std::size_t, Place>) {
    onFrame(line, marker, place);
  } else {
    (void)place;
    onFrame(line, marker);
  }
}

template <typename F, typename B>
void FrameScanner::endPartial(F&& onFrame, B&& onBare, bool atTextEnd) {
  ++lines_;
  if (cut_) ++cutLines_;
  const char* begin = partial_.data();
  if (const char* marker = FindMarker(begin, begin + partial_.size(), level_)) {
    const auto at = static_cast<std::size_t>(marker - begin);
    std::string_view line(partial_);
    // The field the cut went through may have lost digits: it is left out, so it reads as
    // missing rather than as a shorter number.
    if ((cut_ || (atTextEnd && textEnd_ == TextEnd::MayBeCut)) && line.back() != ' ') {
      line = line.substr(0, std::max(line.rfind(' '), at + 4));
    }
    deliverFrame(onFrame, line, at, Place{lines_, cut_});
  } else if (const std::string_view bare = FindBareMarker(partial_); !bare.empty()) {
    onBare(lines_, bare);
  }
  partial_.clear();
  inLine_ = false;
  cut_ = false;
}

template <typename F, typename B>
void FrameScanner::feed(std::string_view bytes, F&& onFrame, B&& onBare) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  if (pendingCr_ && p != end) {
    pendingCr_ = false;
    if (*p == '\n') ++p;
  }
  while (p != end) {
    if (inLine_) {
      const char* t = FindLineEnd(p, end, level_);
      appendPartial(p, t);
      if (t == end) return;
      endPartial(onFrame, onBare, false);
      p = afterLineEnd(t, end);
      continue;
    }
    // At a line start. Slices of at most maxLine_ keep every line that ends inside one
    // shorter than the limit, so only lines carried across pieces need the cut.
    const char* sliceEnd = end - p > static_cast<std::ptrdiff_t>(maxLine_) ? p + maxLine_ : end;
    const char* last = FindLastLineEnd(p, sliceEnd);
    if (!last) {
      appendPartial(p, sliceEnd);
      p = sliceEnd;
      continue;
    }
    const char* regionEnd = last + 1;
    if (*last == '\r' && regionEnd != end && *regionEnd == '\n') ++regionEnd;
    // Lines are counted up to each frame's start and then on, so every byte is counted
    // once and each frame learns its number. Both ends of every counted stretch are line
    // starts, so a CR LF is never split between two counts.
    const char* counted = p;
    for (const char* q = p;;) {
      // The marker, or its letters before a control byte: a line end, or a tab a careless
      // tool put for the blank. Those are rare, and sorted out here.
      const char* marker = FindMarkerOrBare(q, regionEnd, level_);
      if (!marker) break;
      const char* lineStart = marker;
      while (lineStart != q && lineStart[-1] != '\n' && lineStart[-1] != '\r') --lineStart;
      const char* lineEnd = FindLineEnd(marker + 3, regionEnd, level_);
      std::string_view bare;
      if (marker[3] != ' ') {
        const std::string_view line(lineStart, static_cast<std::size_t>(lineEnd - lineStart));
        marker = FindMarker(marker + 3, lineEnd, level_);
        if (!marker) {
          bare = FindBareMarker(line);
          if (bare.empty()) {
            // Chatter; its line end is counted with the next stretch.
            q = lineEnd;
            if (q == regionEnd) break;
            continue;
          }
        }
      }
      lines_ += CountLineEnds(counted, lineStart, level_);
      counted = lineStart;
      if (marker) {
        deliverFrame(onFrame,
                     std::string_view(lineStart, static_cast<std::size_t>(lineEnd - lineStart)),
                     static_cast<std::size_t>(marker - lineStart), Place{lines_ + 1, false});
      } else {
        onBare(lines_ + 1, bare);
      }
      if (lineEnd == regionEnd) break;
      // The frame's own line end is counted here, so frame after frame nothing is counted
      // twice; a CR LF is one end.
      q = lineEnd + 1;
      if (*lineEnd == '\r' && q != regionEnd && *q == '\n') ++q;
      ++lines_;
      counted = q;
      if (q == regionEnd) break;
    }
    lines_ += CountLineEnds(counted, regionEnd, level_);
    // Only a CR that is the piece's last byte waits for its LF; one whose LF was taken
    // above, as the piece's last byte, is a whole line end already.
    if (*last == '\r' && last + 1 == end) pendingCr_ = true;
    p = regionEnd;
  }
}

template <typename F, typename B>
void FrameScanner::finish(F&& onFrame, B&& onBare) {
  if (inLine_) endPartial(onFrame, onBare, true);
  pendingCr_ = false;
}

}  // namespace ormis
