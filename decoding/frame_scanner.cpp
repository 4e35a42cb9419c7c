// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/frame_scanner.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace ormis {

void FrameScanner::appendPartial(const char* from, const char* to) {
  inLine_ = true;
  const std::size_t room = maxLine_ - partial_.size();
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

const char* FindLastLineEnd(const char* from, const char* to) noexcept {
  // An empty text may have no buffer at all, and memrchr takes no null pointer.
  if (from == to) return nullptr;
  const auto* lf =
      static_cast<const char*>(::memrchr(from, '\n', static_cast<std::size_t>(to - from)));
  const char* after = lf ? lf + 1 : from;
  const auto* cr =
      static_cast<const char*>(::memrchr(after, '\r', static_cast<std::size_t>(to - after)));
  return cr ? cr : lf;
}

namespace {

// The first "sys " (any case) one start position at a time, for what is left after the wide
// searches. OR-ing 0x20 into the three letters folds "s"/"S" and "y"/"Y" together and
// nothing else onto them; the blank must match exactly.
// With kOrBare, the letters followed by any byte up to a blank (a control byte or the blank)
// match too.
template <bool kOrBare>
const char* FindMarkerScalar(const char* p, const char* to) noexcept {
  static constexpr char kPattern[4] = {'s', 'y', 's', ' '};
  static constexpr unsigned char kFold[4] = {0x20, 0x20, 0x20, 0x00};
  std::uint32_t pattern, fold;
  std::memcpy(&pattern, kPattern, 4);
  std::memcpy(&fold, kFold, 4);
  for (; to - p >= 4; ++p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    if constexpr (kOrBare) {
      if (((v | fold) & 0xFFFFFF) == (pattern & 0xFFFFFF) &&
          static_cast<unsigned char>(p[3]) <= ' ')
        return p;
    } else {
      if ((v | fold) == pattern) return p;
    }
  }
  return nullptr;
}

#if defined(__x86_64__)
#define ORMIS_AVX2 1

// The first "sys " (any case), 32 start positions at a time: its place, or where fewer
// than 35 bytes are left for the narrower search to finish.
template <bool kOrBare>
__attribute__((target("avx2"))) const char* FindMarkerAvx2(const char* p, const char* to) {
  const __m256i fold = _mm256_set1_epi8(0x20);
  const __m256i s = _mm256_set1_epi8('s');
  const __m256i y = _mm256_set1_epi8('y');
  const __m256i blank = _mm256_set1_epi8(' ');
  while (to - p >= 35) {
    const __m256i b1 = _mm256_cmpeq_epi8(
        _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1)), fold), y);
    if (_mm256_movemask_epi8(b1) != 0) {
      const __m256i b0 = _mm256_cmpeq_epi8(
          _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)), fold), s);
      const __m256i b2 = _mm256_cmpeq_epi8(
          _mm256_or_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 2)), fold), s);
      const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 3));
      const __m256i b3 = kOrBare ? _mm256_cmpeq_epi8(_mm256_min_epu8(after, blank), after)
                                 : _mm256_cmpeq_epi8(after, blank);
      const auto hits = static_cast<unsigned>(_mm256_movemask_epi8(
          _mm256_and_si256(_mm256_and_si256(b0, b1), _mm256_and_si256(b2, b3))));
      if (hits != 0) return p + __builtin_ctz(hits);
    }
    p += 32;
  }
  return p;
}

__attribute__((target("avx2"))) std::int64_t CountLineEndsAvx2(const char*& p, const char* to,
                                                               unsigned& previousCr) {
  std::int64_t count = 0;
  const __m256i lfs = _mm256_set1_epi8('\n');
  const __m256i crs = _mm256_set1_epi8('\r');
  while (to - p >= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const auto lf = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, lfs)));
    const auto cr = static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, crs)));
    for (unsigned ends = lf | cr; ends != 0; ends &= ends - 1) ++count;
    for (unsigned pairs = (cr << 1 | previousCr) & lf; pairs != 0; pairs &= pairs - 1) --count;
    previousCr = cr >> 31;
    p += 32;
  }
  return count;
}

// The first LF or CR, 32 bytes at a time: its place, or where fewer than 32 bytes are left.
__attribute__((target("avx2"))) const char* FindLineEndAvx2(const char* p, const char* to) {
  const __m256i lfs = _mm256_set1_epi8('\n');
  const __m256i crs = _mm256_set1_epi8('\r');
  while (to - p >= 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const auto ends = static_cast<unsigned>(_mm256_movemask_epi8(
        _mm256_or_si256(_mm256_cmpeq_epi8(v, lfs), _mm256_cmpeq_epi8(v, crs))));
    if (ends != 0) return p + __builtin_ctz(ends);
    p += 32;
  }
  return p;
}
#endif

}  // namespace

const char* FindLineEnd(const char* from, const char* to, ScanLevel level) noexcept {
#if defined(ORMIS_AVX2)
  // One pass for both bytes, where two library searches would read the line twice.
  if (level == ScanLevel::Avx2) {
    const char* p = FindLineEndAvx2(from, to);
    if (to - p >= 32) return p;
    from = p;
  }
#else
  (void)level;
#endif
  // Below AVX2 the library's searches, whatever they use inside, serve both other levels.
  const auto* lf =
      static_cast<const char*>(std::memchr(from, '\n', static_cast<std::size_t>(to - from)));
  const char* stop = lf ? lf : to;
  const auto* cr =
      static_cast<const char*>(std::memchr(from, '\r', static_cast<std::size_t>(stop - from)));
  return cr ? cr : stop;
}

namespace {

template <bool kOrBare>
const char* FindMarkerImpl(const char* from, const char* to, ScanLevel level) noexcept {
  const char* p = from;
  if (level == ScanLevel::Scalar) return FindMarkerScalar<kOrBare>(p, to);
#if defined(ORMIS_AVX2)
  if (level == ScanLevel::Avx2) {
    p = FindMarkerAvx2<kOrBare>(p, to);
    if (to - p >= 35) return p;  // stopped at a marker
  }
#endif
#if defined(__SSE2__)
  // Sixteen start positions at a time: bytes 0-2 folded with 0x20 must read "sys" and
  // byte 3 must be a blank. Only 'S'/'s' and 'Y'/'y' fold onto those letters.
  const __m128i fold = _mm_set1_epi8(0x20);
  const __m128i s = _mm_set1_epi8('s');
  const __m128i y = _mm_set1_epi8('y');
  const __m128i blank = _mm_set1_epi8(' ');
  while (to - p >= 19) {
    // "y" is rare in captures: test it first and look at the rest only where it stands.
    const __m128i b1 = _mm_cmpeq_epi8(
        _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), fold), y);
    if (_mm_movemask_epi8(b1) != 0) {
      const __m128i b0 = _mm_cmpeq_epi8(
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)), fold), s);
      const __m128i b2 = _mm_cmpeq_epi8(
          _mm_or_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)), fold), s);
      const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 3));
      const __m128i b3 = kOrBare ? _mm_cmpeq_epi8(_mm_min_epu8(after, blank), after)
                                 : _mm_cmpeq_epi8(after, blank);
      const int hits =
          _mm_movemask_epi8(_mm_and_si128(_mm_and_si128(b0, b1), _mm_and_si128(b2, b3)));
      if (hits != 0) return p + __builtin_ctz(static_cast<unsigned>(hits));
    }
    p += 16;
  }
#endif
  return FindMarkerScalar<kOrBare>(p, to);
}

bool IsLetterOrDigit(char c) noexcept {
  const auto u = static_cast<unsigned char>(c | 0x20);
  return (u >= 'a' && u <= 'z') || static_cast<unsigned>(c - '0') < 10;
}

}  // namespace

const char* FindMarker(const char* from, const char* to, ScanLevel level) noexcept {
  return FindMarkerImpl<false>(from, to, level);
}

const char* FindMarkerOrBare(const char* from, const char* to, ScanLevel level) noexcept {
  return FindMarkerImpl<true>(from, to, level);
}

std::string_view FindBareMarker(std::string_view line, std::size_t from) noexcept {
  const char* const begin = line.data();
  const char* const end = begin + line.size();
  const auto standsAlone = [begin](const char* at) {
    return at == begin || !IsLetterOrDigit(at[-1]);
  };
  for (const char* p = begin + std::min(from, line.size());;) {
    const char* hit = FindMarkerOrBare(p, end);
    if (!hit) break;
    if (hit[3] != ' ' && standsAlone(hit)) return std::string_view(hit, 4);
    p = hit + 1;
  }
  // At the line's end no fourth byte follows for the search to see.
  if (line.size() >= 3) {
    const char* tail = end - 3;
    if ((tail[0] | 0x20) == 's' && (tail[1] | 0x20) == 'y' && (tail[2] | 0x20) == 's' &&
        tail >= begin + std::min(from, line.size()) && standsAlone(tail))
      return std::string_view(tail, 3);
  }
  return {};
}

std::int64_t CountLineEnds(const char* from, const char* to, ScanLevel level) noexcept {
  std::int64_t count = 0;
  const char* p = from;
  unsigned previousCr = 0;  // the byte before p was a CR
  (void)level;              // unused where the build has no wide search
#if defined(ORMIS_AVX2)
  if (level == ScanLevel::Avx2) count += CountLineEndsAvx2(p, to, previousCr);
#endif
#if defined(__SSE2__)
  const __m128i lfs = _mm_set1_epi8('\n');
  const __m128i crs = _mm_set1_epi8('\r');
  while (level != ScanLevel::Scalar && to - p >= 16) {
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
