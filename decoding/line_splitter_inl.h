#pragma once
// Template bodies of LineSplitter; included from telemetry_loading.h.

#include <cstring>

namespace ormis {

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
      partial_.append(p, end);
      return;
    }
    if (partial_.empty()) {
      onLine(std::string_view(p, static_cast<std::size_t>(lineEnd - p)));
    } else {
      partial_.append(p, lineEnd);
      onLine(std::string_view(partial_));
      partial_.clear();
    }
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
  if (!partial_.empty()) onLine(std::string_view(partial_));
  partial_.clear();
  pendingCr_ = false;
}

}  // namespace ormis
