// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ormis {

// How wide the core's byte work goes: one byte at a time, 16 bytes (SSE2) or 32 (AVX2). The
// scanner's searches and the field decoder take the widest the processor has; tests force each
// in turn, so every level is checked against the same plain reading.
enum class ScanLevel { Scalar, Sse2, Avx2 };

// The widest level this build and processor run, found once.
ScanLevel BestScanLevel() noexcept;
// Whether `level` runs here: built in and supported by the processor.
bool ScanLevelAvailable(ScanLevel level) noexcept;
const char* ScanLevelName(ScanLevel level) noexcept;

}  // namespace ormis
