// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/frame_problems.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "decoding/sys_line_decoder.h"

namespace ormis {
namespace {

// Same reading as the decoder's: ParseDecimalField is what it calls.
std::optional<FieldProblemKind> DecimalProblem(std::string_view field, NumberFormat fmt) {
  // The value is discarded: result_out_of_range means OutOfRange, any other failure NotANumber.
  double ignored;
  const std::errc ec = ParseDecimalField(field, ignored, fmt).ec;
  if (ec == std::errc()) return std::nullopt;
  return ec == std::errc::result_out_of_range ? FieldProblemKind::OutOfRange
                                              : FieldProblemKind::NotANumber;
}

}  // namespace

// A field that reads cleanly has no problem.
std::optional<FieldProblemKind> HexFieldProblem(std::string_view field) noexcept {
  const std::errc ec = HexValue(field).ec;
  if (ec == std::errc()) return std::nullopt;
  return ec == std::errc::result_out_of_range ? FieldProblemKind::OutOfRange
                                              : FieldProblemKind::NotANumber;
}

std::string_view ProblemReason(FieldProblemKind kind) noexcept {
  switch (kind) {
    case FieldProblemKind::NotANumber:
      return "not a number";
    case FieldProblemKind::OutOfRange:
      return "out of range";
    case FieldProblemKind::Missing:
      return "missing field (fewer than 29)";
  }
  return {};
}

std::string_view ProblemReason(LineProblemKind kind) noexcept {
  switch (kind) {
    case LineProblemKind::LineCut:
      return "line cut at 1 MiB";
    case LineProblemKind::BeyondMaxRecords:
      return "marked line beyond --max-records";
    case LineProblemKind::MarkerWithoutBlank:
      return "marker not followed by a blank";
  }
  return {};
}

// 31 gives "31 fields, 29 expected".
std::string FieldCountReason(int fields) {
  return std::to_string(fields) + " fields, " + std::to_string(CHANNEL_COUNT) + " expected";
}

FrameProblems ListFieldProblems(std::string_view fromMarker, NumberFormat fmt) noexcept {
  FrameProblems out;
  // A line no longer than the marker leaves no field text at all.
  const std::string_view rest =
      fromMarker.size() > kSysMarker.size() ? fromMarker.substr(kSysMarker.size()) : "";
  // The decoded values are thrown away; only the conversion's bit masks are used.
  std::array<double, CHANNEL_COUNT> scratch{};
  const FieldConversion conversion = DecodeSysFields(rest, scratch, fmt);
  out.channels = conversion.damaged();
  out.misaligned = conversion.misaligned;
  const std::uint32_t problemFields = conversion.failed | conversion.damagedHex;
  // Decimal fields that fail, and missing ones of either kind, keep the earlier value; a bad hex
  // field is still read, so its keptEarlier bit stays clear.
  const auto add = [&out](int channel, FieldProblemKind kind, std::string_view field) {
    out.item[static_cast<std::size_t>(out.count++)] = {channel, kind, field};
    const bool decimal = FieldKindOf(channel) == FieldKind::Decimal;
    if (decimal || kind == FieldProblemKind::Missing)
      out.keptEarlier |= std::uint32_t{1} << channel;
  };
  std::string_view last;  // the last field taken, where any fields beyond the 29th begin
  bool beyond = false;
  ForEachSysField(
      rest,
      [&](int ch, std::string_view field) {
        // The mask picks which fields to explain; the kind comes from reparsing the text, with
        // NotANumber when the reparse finds nothing wrong.
        if (problemFields >> ch & 1) {
          const std::optional<FieldProblemKind> problem = FieldKindOf(ch) == FieldKind::Decimal
                                                              ? DecimalProblem(field, fmt)
                                                              : HexFieldProblem(field);
          add(ch, problem.value_or(FieldProblemKind::NotANumber), field);
        }
        // fields stops at the last non-empty field, so trailing empty ones are not counted.
        if (!field.empty()) out.fields = ch + 1;
        last = field;
      },
      &beyond);
  if (beyond) {
    // The fields beyond the last channel are not read, only counted.
    // The blank after the last field taken parts it from the next; any further blank stands
    // for an empty field.
    std::string_view more =
        rest.substr(static_cast<std::size_t>(last.data() + last.size() - rest.data()) + 1);
    while (!more.empty() && more.back() == ' ') more.remove_suffix(1);
    // If " 5 6 " follows the 29th field, skipping one blank leaves "5 6 ", trimming leaves "5 6"
    // with one blank, and fields is 29 + 1 + 1 = 31.
    out.fields = CHANNEL_COUNT + 1 + static_cast<int>(std::count(more.begin(), more.end(), ' '));
  }
  // Channels from conversion.present on got no field and are each listed as Missing, after the
  // damaged ones.
  for (int channel = conversion.present; channel < CHANNEL_COUNT; ++channel)
    add(channel, FieldProblemKind::Missing, {});
  return out;
}

}  // namespace ormis
