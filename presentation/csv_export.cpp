// SPDX-License-Identifier: GPL-3.0-or-later
#include "presentation/csv_export.h"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

#include "decoding/frame_problems.h"
#include "presentation/number_text.h"
#include "presentation/output_file.h"

namespace ormis {
namespace {

// The texts of every value a 256ths hex field of at most four digits can have, "-128.00" at
// most, one to a word with zeros after it. Its values stay close together, so the table
// stays in the cache and beats working the digits out; the whole-number hex fields range
// over 32769 values, and those texts are cheaper worked out than missed in the cache.
using Div256Texts = std::array<std::uint64_t, 65536>;  // by the value's 16 bits

const Div256Texts& TheDiv256Texts() {
  static const std::unique_ptr<const Div256Texts> texts = [] {
    auto t = std::make_unique<Div256Texts>();
    for (std::uint32_t bits = 0; bits < t->size(); ++bits) {
      const auto value = static_cast<std::int16_t>(bits);
      const auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
      char text[kFixed2Bytes] = {};
      // Halves of a cent round away from zero, as for every value.
      const char* end = WriteCents(text, value < 0, (magnitude * 100 + 128) >> 8, '.');
      std::memcpy(&(*t)[bits], text, static_cast<std::size_t>(end - text));
    }
    return std::unique_ptr<const Div256Texts>(std::move(t));
  }();
  return *texts;
}

// A hex field's text; nullptr for a run of more than four digits, which the value's own
// writer takes. `unclean` is set for a field that is not the usual four digits and that
// HexValue finds in error.
char* WriteHexFieldFixed2(char* p, const Div256Texts& div256, int channel, std::string_view field,
                          char separator, bool& unclean) {
  std::int16_t value;
  if (!FourHexDigits(field, value)) {
    unclean = HexValue(field).ec != std::errc();
    if (!ShortHexValue(field, value)) return nullptr;
  }
  const auto magnitude = static_cast<std::uint32_t>(value < 0 ? -value : value);
  if (FieldKindOf(channel) == FieldKind::HexMagnitude) {
    return WriteCents(p, false, magnitude * 100u, separator);
  }
  const std::uint64_t text = div256[static_cast<std::uint16_t>(value)];
  std::memcpy(p, &text, sizeof text);
  // The text's bytes lie in the word as in memory; the zeros after them are its high end.
  const int unused =
      std::endian::native == std::endian::little ? std::countl_zero(text) : std::countr_zero(text);
  char* const end = p + (64 - unused + 7) / 8;
  end[-3] = separator;
  return end;
}

}  // namespace

void AppendCsvHeader(std::string& out) {
  for (const ChannelInfo& channel : kChannelTable) out.append(channel.name).append(";");
  out.append("\r\n");
}

void AppendCsvRow(std::string& out, const std::array<double, CHANNEL_COUNT>& values,
                  NumberFormat fmt) {
  AppendFixed2Row(out, values.data(), values.size(), ';', fmt);
  out.append("\r\n");
}

FieldConversion AppendCsvRowOfFields(std::string& out, std::string_view afterMarker,
                                     NumberFormat fmt, std::size_t readableAfter) {
  char row[CHANNEL_COUNT * (kFixed2Bytes + 1) + 2];
  char* p = row;
  const char separator = fmt.decimalSeparator;
  const char* const readableEnd = afterMarker.data() + afterMarker.size() + readableAfter;
  const Div256Texts& div256 = TheDiv256Texts();
  FieldConversion result;
  result.present = ForEachSysField(
      afterMarker,
      [&](int channel, std::string_view field) {
        bool unclean = false;
        char* end =
            FieldKindOf(channel) == FieldKind::Decimal
                ? WriteFixed2OfDecimalText(p, field, separator,
                                           static_cast<std::size_t>(readableEnd - field.data()))
                : WriteHexFieldFixed2(p, div256, channel, field, separator, unclean);
        if (unclean) result.damagedHex |= std::uint32_t{1} << channel;
        if (!end) {
          double value = 0;
          if (!ConvertSysField(channel, field, value, fmt))
            result.failed |= std::uint32_t{1} << channel;
          end = WriteFixed2(p, value, separator);
          if (!end) {  // beyond the row buffer's reach: rare enough to append on its own
            out.append(row, p);
            AppendFixed2Text(out, value, fmt);
            end = p = row;
          }
        }
        *end = ';';
        p = end + 1;
      },
      &result.overlong);
  result.misaligned = result.overlong || MisalignedShortFrame(afterMarker, result.present);
  for (int channel = result.present; channel < CHANNEL_COUNT; ++channel) {
    p = WriteCents(p, false, 0, separator);
    *p++ = ';';
  }
  *p++ = '\r';
  *p++ = '\n';
  out.append(row, p);
  return result;
}

std::string CsvText(std::span<const TelemetryRecord> records, NumberFormat fmt) {
  std::string out;
  out.reserve((records.size() + 1) * CHANNEL_COUNT * 12);
  AppendCsvHeader(out);
  for (const TelemetryRecord& record : records) AppendCsvRow(out, record.value, fmt);
  return out;
}

std::optional<FileError> WriteCsvExport(const std::string& path,
                                        std::span<const TelemetryRecord> records, NumberFormat fmt,
                                        const std::string& log) {
  return WriteOutputFile(path, CsvText(records, fmt), log);
}

}  // namespace ormis
