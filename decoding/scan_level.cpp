// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/scan_level.h"

namespace ormis {

// AVX2 is asked of the processor at run time, and only on x86-64; otherwise the build's SSE2
// setting alone picks SSE2 or scalar.
ScanLevel DetectScanLevel() noexcept {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return ScanLevel::Avx2;
#endif
#if defined(__SSE2__)
  return ScanLevel::Sse2;
#else
  return ScanLevel::Scalar;
#endif
}

bool ScanLevelAvailable(ScanLevel level) noexcept {
  switch (level) {
    case ScanLevel::Scalar:
      return true;
    case ScanLevel::Sse2:
      // A level runs when the best level reaches it: SSE2 whenever the best is not scalar.
      return BestScanLevel() != ScanLevel::Scalar;
    case ScanLevel::Avx2:
      return BestScanLevel() == ScanLevel::Avx2;
  }
  // Reached only for a value outside the three enumerators.
  return false;
}

const char* ScanLevelName(ScanLevel level) noexcept {
  switch (level) {
    case ScanLevel::Scalar:
      return "scalar";
    case ScanLevel::Sse2:
      return "SSE2";
    case ScanLevel::Avx2:
      return "AVX2";
  }
  return "?";
}

}  // namespace ormis
