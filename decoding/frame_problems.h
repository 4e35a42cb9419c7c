// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <string>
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
// Which fields are damaged is the decoder's answer (FieldConversion); this says why.
enum class FieldProblemKind { NotANumber, OutOfRange, Missing };

// Problems of a whole line, found by the scanner or the loader, not in the fields:
// - MarkerWithoutBlank: the marker's letters stand alone at the line's end or before a
//   control byte such as a tab ("RX SYS", "SYS\t125 ..."); the line becomes no record.
enum class LineProblemKind { LineCut, BeyondMaxRecords, MarkerWithoutBlank };

// The reason texts of the problem report.
std::string_view ProblemReason(FieldProblemKind kind) noexcept;
std::string_view ProblemReason(LineProblemKind kind) noexcept;
// "30 fields, 29 expected", for a frame of `fields` fields.
std::string FieldCountReason(int fields);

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
  // bit i: channel i has no value the frame vouches for: the decoder's FieldConversion::
  // damaged(), so every field of a misaligned frame, though only some have a problem item.
  std::uint32_t channels = 0;
  std::uint32_t keptEarlier = 0;  // bit i: the decoder left channel i's earlier value
  // Fields after the marker, trailing empty ones aside. More than CHANNEL_COUNT means a blank
  // crept in and the fields after it shifted, though each may read well.
  int fields = 0;
  bool misaligned = false;  // FieldConversion::misaligned

  bool overlong() const { return fields > CHANNEL_COUNT; }
  // The frame's damage as a reader of its row counts it: FieldConversion::damage().
  int damage() const { return std::popcount(channels) + (misaligned ? 1 : 0); }

  const FieldProblem* begin() const { return item.data(); }
  const FieldProblem* end() const { return item.data() + count; }
  bool empty() const { return count == 0; }
};

// The problem of a hexadecimal field, if any: NotANumber or OutOfRange as above.
std::optional<FieldProblemKind> HexFieldProblem(std::string_view field) noexcept;

// The problems of one frame. fromMarker is the raw line from its marker on, in any case, as
// the scanner hands it over. The frame is decoded as the decoder decodes it, and each field it
// found damaged gets its reason; fields beyond the 29th are counted, not read.
FrameProblems ListFieldProblems(std::string_view fromMarker, NumberFormat fmt) noexcept;

}  // namespace ormis
