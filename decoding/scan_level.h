// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ormis {

// How wide the core's byte work goes: one byte at a time, 16 bytes (SSE2) or 32 (AVX2). The
// scanner's searches and the field decoder take the widest the processor has; tests force each
// in turn, so every level is checked against the same plain reading.
enum class ScanLevel { Scalar, Sse2, Avx2 };

// The widest level this build and processor run, asking the processor.
ScanLevel DetectScanLevel() noexcept;
// The same, found once; inline, because the field decoder asks at every frame.
inline ScanLevel BestScanLevel() noexcept {
  static const ScanLevel best = DetectScanLevel();
  return best;
}
// Whether `level` runs here: built in and supported by the processor.
bool ScanLevelAvailable(ScanLevel level) noexcept;
const char* ScanLevelName(ScanLevel level) noexcept;

}  // namespace ormis
