#pragma once

#include <string_view>
#include <system_error>

namespace ormis {

// The user's decimal separator, read once at start and handed to every parser and
// formatter, so nothing depends on the process's global locale.
struct NumberFormat {
  char decimalSeparator = '.';
};

// Reads LC_NUMERIC (LC_ALL, LANG) without touching the global locale. Separators other
// than "." and "," fall back to ".".
NumberFormat NumberFormatFromEnvironment();

struct ParseResult {
  const char* ptr;
  std::errc ec;
};

// An optionally signed decimal number: digits with at most one separator and an optional
// exponent ("E" or "e", optional sign, digits). Nothing else, not even blanks. "inf", "nan",
// hex forms and digit grouping are refused; a value out of double's range too.
ParseResult ParseDecimal(std::string_view text, double& value, NumberFormat fmt) noexcept;

}  // namespace ormis
