#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "decoding/channel_table.h"
#include "decoding/number_format.h"

namespace ormis {

// What is wrong with one field of a frame, judged by the decoder's own rules:
// - NotANumber: a decimal field the decoder cannot read (empty ones too); its slot keeps the
//   earlier value. A hexadecimal field that is not all hex digits (empty, "12G4", "-1"); the
//   decoder still reads it, as its leading hex digits or 0, so the value is made up.
// - OutOfRange: a decimal field that is a number but outside what a double holds (1E400, or
//   1E-400, which would read as 0); its slot keeps the earlier value. A hexadecimal field
//   with more than eight significant digits, beyond any register width; the decoder reads
//   its unsigned value, rounded to float.
// - Missing: the frame ended before this field; the slot keeps the earlier value.
// Hex fields are listed although they convert because a blank inserted among them shifts the
// fields without any decimal failing, and the frame would look whole.
enum class FieldProblemKind { NotANumber, OutOfRange, Missing };

// Problems of a whole line, found by the scanner or the loader, not in the fields.
enum class LineProblemKind { LineCut, BeyondMaxRecords };

// The reason texts of the problem report.
std::string_view ProblemReason(FieldProblemKind kind) noexcept;
std::string_view ProblemReason(LineProblemKind kind) noexcept;

struct FieldProblem {
  int channel = 0;
  FieldProblemKind kind = FieldProblemKind::NotANumber;
  std::string_view field;  // the raw field text, a view into the frame; empty when missing
};

// At most one problem per channel, in channel order; no allocation, so the batch decoder can
// ask for every frame.
struct FrameProblems {
  std::array<FieldProblem, CHANNEL_COUNT> item{};
  int count = 0;
  std::uint32_t channels = 0;     // bit i: channel i has a problem
  std::uint32_t keptEarlier = 0;  // bit i: the decoder left channel i's earlier value

  const FieldProblem* begin() const { return item.data(); }
  const FieldProblem* end() const { return item.data() + count; }
  bool empty() const { return count == 0; }
};

// The problems of one frame. fromMarker is the raw line from its marker on, in any case, as
// the scanner hands it over; fields split as the decoder splits them, fields beyond the 29th
// are ignored as it ignores them.
FrameProblems ListFieldProblems(std::string_view fromMarker, NumberFormat fmt) noexcept;

}  // namespace ormis
