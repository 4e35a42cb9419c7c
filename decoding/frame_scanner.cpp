#include "decoding/frame_scanner.h"

#include "decoding/sys_line_decoder.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ormis {

void FrameScanner::appendPartial(const char* from, const char* to) {
  inLine_ = true;
  const std::size_t room = kMaxLine - partial_.size();
  std::size_t n = static_cast<std::size_t>(to - from);
  if (n > room) {
    n = room;
    cut_ = true;
  }
  partial_.append(from, n);
}

const char* FrameScanner::afterLineEnd(const char* t, const char* end) {
  if (*t == '\r') {
    if (t + 1 == end) {
      pendingCr_ = true;
      return end;
    }
    if (t[1] == '\n') return t + 2;
  }
  return t + 1;
}

const char* FindLineEnd(const char* from, const char* to) noexcept {
  const auto* lf =
      static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(to - from)));
  const char* stop = lf ? lf : to;
  const auto* cr =
      static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(stop - from)));
  return cr ? cr : stop;
}

const char* FindLastLineEnd(const char* from, const char* to) noexcept {
  const auto* lf =
      static_cast<const char*>(::memrchr(from, '\n', static_cast<std::size_t>(to - from)));
  const char* after = lf ? lf + 1 : from;
  const auto* cr =
      static_cast<const char*>(::memrchr(after, '\r', static_cast<std::size_t>(to - after)));
  return cr ? cr : lf;
}

const char* FindMarker(const char* from, const char* to) noexcept {
  const char* p = from;
#if defined(__SSE2__)
  // Sixteen start positions at a time: bytes 0-2 folded with 0x20 must read "sys" and
  // byte 3 must be a blank. Only 'S'/'s' and 'Y'/'y' fold onto those letters.
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i s = _mm_set1_epi8('s');
  const __m128i y = _mm_set1_epi8('y');
  const __m128i blank = _mm_set1_epi8(' ');
  while (to - p >= 19) {
    const auto* q = reinterpret_cast<const __m128i*>(p);
    const __m128i b3 =
        _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3)), blank);
    if (_mm_movemask_epi8(b3) != 0) {
      const __m128i b0 = _mm_cmpeq_epi8(_mm_or_si128(_mm_loadu_si128(q), fold), s);
      const __m128i b1 = _mm_cmpeq_epi8(
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), fold), y);
      const __m128i b2 = _mm_cmpeq_epi8(
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)), fold), s);
      const int hits =
          _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(b0, b1), _mm_and_si128(b2, b3)));
      if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    }
    p += 16;
  }
#endif
  const std::size_t at = FindSysMarker(std::string_view(p, static_cast<std::size_t>(to - p)));
  return at == std::string_view::npos ? nullptr : p + at;
}

std::int64_t CountLineEnds(const char* from, const char* to) noexcept {
  std::int64_t count = 0;
  const char* p = from;
  unsigned previousCr = 0;  // the byte before p was a CR
#if defined(__SSE2__)
  const __m128i lfs = _mm_set1_epi8('\n');
  const __m128i crs = _mm_set1_epi8('\r');
  while (to - p >= 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto lf = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lfs)));
    const auto cr = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, crs)));
    // Each LF and each CR ends a line, except an LF right after a CR. Blocks hold few
    // line ends, so clearing bits one by one beats a popcount without hardware support.
    for (unsigned ends = lf | cr; ends != 0; ends &= ends - 1) ++count;
    for (unsigned pairs = (cr << 1 | previousCr) & lf; pairs != 0; pairs &= pairs - 1) --count;
    previousCr = cr >> 15 & 1;
    p += 16;
  }
#endif
  for (; p != to; ++p) {
    if (*p == '\r') {
      ++count;
      previousCr = 1;
    } else {
      if (*p == '\n' && !previousCr) ++count;
      previousCr = 0;
    }
  }
  return count;
}

}  // namespace ormis
