// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/frame_problems.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "decoding/sys_line_decoder.h"

namespace ormis {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

// Same reading as the decoder's: ParseDecimalField is what it calls.
std::optional<FieldProblemKind> DecimalProblem(std::string_view field, NumberFormat fmt) {
  double ignored;
  const std::errc ec = ParseDecimalField(field, ignored, fmt).ec;
  if (ec == std::errc()) return std::nullopt;
  return ec == std::errc::result_out_of_range ? FieldProblemKind::OutOfRange
                                              : FieldProblemKind::NotANumber;
}

}  // namespace

std::optional<FieldProblemKind> HexFieldProblem(std::string_view field) noexcept {
  if (field.size() == 4) {  // the usual field, four digits looked at at once
    const auto digit = [field](std::size_t i) {
      return detail::kHexDigit[static_cast<unsigned char>(field[i])];
    };
    if ((digit(0) | digit(1) | digit(2) | digit(3)) >= 0) return std::nullopt;
  }
  std::size_t i = 0;
  while (i < field.size() && field[i] == '0') ++i;
  const std::size_t significantStart = i;
  while (i < field.size() && IsHexDigit(field[i])) ++i;
  if (field.empty() || i != field.size()) return FieldProblemKind::NotANumber;
  if (i - significantStart > 8) return FieldProblemKind::OutOfRange;
  return std::nullopt;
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

std::string FieldCountReason(int fields) {
  return std::to_string(fields) + " fields, " + std::to_string(CHANNEL_COUNT) + " expected";
}

FrameProblems ListFieldProblems(std::string_view fromMarker, NumberFormat fmt) noexcept {
  FrameProblems out;
  const auto add = [&out](int channel, FieldProblemKind kind, std::string_view field) {
    out.item[static_cast<std::size_t>(out.count++)] = {channel, kind, field};
    out.channels |= std::uint32_t{1} << channel;
    const bool decimal = FieldKindOf(channel) == FieldKind::Decimal;
    if (decimal || kind == FieldProblemKind::Missing)
      out.keptEarlier |= std::uint32_t{1} << channel;
  };
  const std::string_view rest =
      fromMarker.size() > kSysMarker.size() ? fromMarker.substr(kSysMarker.size()) : "";
  // An empty rest has no fields at all, not one empty field: the decoder reads it so.
  int channel = 0;
  for (std::size_t p = 0; channel < CHANNEL_COUNT && !rest.empty(); ++channel) {
    std::size_t blank = rest.find(' ', p);
    if (blank == std::string_view::npos) blank = rest.size();
    const std::string_view field = rest.substr(p, blank - p);
    const std::optional<FieldProblemKind> problem = FieldKindOf(channel) == FieldKind::Decimal
                                                        ? DecimalProblem(field, fmt)
                                                        : HexFieldProblem(field);
    if (problem) add(channel, *problem, field);
    if (!field.empty()) out.fields = channel + 1;
    if (blank == rest.size()) {
      ++channel;
      break;
    }
    p = blank + 1;
    if (channel == CHANNEL_COUNT - 1) {
      // The fields beyond the last channel are not read, only counted.
      std::string_view more = rest.substr(p);
      while (!more.empty() && more.back() == ' ') more.remove_suffix(1);
      if (!more.empty()) {
        out.fields =
            CHANNEL_COUNT + 1 + static_cast<int>(std::count(more.begin(), more.end(), ' '));
      }
    }
  }
  for (; channel < CHANNEL_COUNT; ++channel) add(channel, FieldProblemKind::Missing, {});
  return out;
}

}  // namespace ormis
