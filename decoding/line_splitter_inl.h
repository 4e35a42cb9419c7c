#pragma once
// Template bodies of LineSplitter; included from telemetry_loading.h.

#include <algorithm>
#include <cstring>

namespace ormis {

template <typename F>
void LineSplitter::take(std::string_view piece, bool ended, F&& onLine) {
  if (!inLine_ && ended) {
    // The common case: a whole line inside one piece, handed on without a copy.
    if (piece.size() > kMaxLine) {
      piece = piece.substr(0, kMaxLine);
      ++cutLines_;
    }
    onLine(piece);
    return;
  }
  const std::size_t room = kMaxLine - partial_.size();
  if (piece.size() > room) {
    piece = piece.substr(0, room);
    cut_ = true;
  }
  partial_.append(piece);
  inLine_ = true;
  if (!ended) return;
  if (cut_) ++cutLines_;
  onLine(std::string_view(partial_));
  partial_.clear();
  inLine_ = false;
  cut_ = false;
}

template <typename F>
void LineSplitter::feed(std::string_view bytes, F&& onLine) {
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  if (pendingCr_ && p != end) {
    pendingCr_ = false;
    if (*p == '\n') ++p;
  }
  while (p != end) {
    // Most lines end in LF; look for it with memchr and only then check for a CR before it.
    const char* lf =
        static_cast<const char*>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
    const char* stop = lf ? lf : end;
    const char* cr =
        static_cast<const char*>(std::memchr(p, '\r', static_cast<std::size_t>(stop - p)));
    const char* lineEnd = cr ? cr : lf;
    if (!lineEnd) {
      take(std::string_view(p, static_cast<std::size_t>(end - p)), false, onLine);
      return;
    }
    take(std::string_view(p, static_cast<std::size_t>(lineEnd - p)), true, onLine);
    p = lineEnd + 1;
    if (*lineEnd == '\r') {
      if (p == end) {
        pendingCr_ = true;
      } else if (*p == '\n') {
        ++p;
      }
    }
  }
}

template <typename F>
void LineSplitter::finish(F&& onLine) {
  if (inLine_) take(std::string_view(), true, onLine);
  pendingCr_ = false;
}

}  // namespace ormis
