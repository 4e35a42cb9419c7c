// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/summary.h"

namespace ormis {
namespace {

std::string OutputKind(const BatchOptions& o) {
  // With no format chosen the default table is named "CSV"; a chosen format is named in lower
  // case.
  if (!o.format) return "CSV";
  switch (*o.format) {
    case TableFormat::Csv:
      return "csv";
    case TableFormat::Tsv:
      return "tsv";
    case TableFormat::Jsonl:
      return "jsonl";
  }
  // Reached only for a TableFormat value outside the three cases.
  return "CSV";
}

std::string HintText(char hint) {
  return std::string("fields use '") + hint + "' as decimal separator: try --decimal-separator " +
         hint;
}

std::string SummaryWarnings(const Decoded& d);

}  // namespace

// The count, then the matching suffix: Plural(1, " line", " lines") gives "1 line", and 0 or 2
// give "0 lines" or "2 lines".
std::string Plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

// The parts are joined by "; " in a fixed order: counts and where the table went, then the
// warnings, the problem report counts and the separator hint, as in "3 records decoded from 5
// lines; CSV written to out.csv".
std::string Summary(const BatchOptions& o, const Decoded& d, const std::string& csvWhere) {
  std::string summary =
      Plural(d.records, " record", " records") + " decoded from " +
      Plural(d.outcome.linesRead, " line", " lines") + "; " + OutputKind(o) +
      (csvWhere.empty() ? std::string(" not written") : " written to " + csvWhere);
  const std::string warnings = SummaryWarnings(d);
  if (!warnings.empty()) summary += "; " + warnings;
  // Only problemFields is tested, so problemLines has to be set whenever it is.
  if (d.problemFields) {
    summary +=
        "; problem report: " + Plural(*d.problemFields, " problem field", " problem fields") +
        ", " + Plural(*d.problemLines, " problem line", " problem lines");
    if (d.limitViolations) {
      summary += ", " + Plural(*d.limitViolations, " value", " values") + " out of limits";
    }
  }
  if (const std::optional<char> hint = d.outcome.separatorHint) summary += "; " + HintText(*hint);
  return summary;
}

// Only the warnings and the hint are kept, joined as in Summary; when neither is there the result
// is empty and the caller can print nothing.
std::string QuietSummary(const Decoded& d) {
  std::string summary = SummaryWarnings(d);
  if (const std::optional<char> hint = d.outcome.separatorHint) {
    summary += (summary.empty() ? "" : "; ") + HintText(*hint);
  }
  return summary;
}

namespace {

std::string SummaryWarnings(const Decoded& d) {
  std::string summary;
  // Each part after the first follows a "; ".
  auto add = [&summary](const std::string& part) {
    summary += (summary.empty() ? "" : "; ") + part;
  };
  // Each part is added only for a count above zero, so a clean run gives an empty string.
  if (const std::int64_t cut = d.outcome.cutLines; cut > 0) {
    add(Plural(cut, " line was", " lines were") + " longer than 1 MiB and read only up to there");
  }
  if (d.outcome.failedFields > 0) {
    add(Plural(d.outcome.failedFields, " field", " fields") + " did not convert");
  }
  if (d.outcome.missingFields > 0) {
    add(Plural(d.outcome.missingFields, " field was", " fields were") +
        " missing from frames cut short");
  }
  if (d.outcome.overlongFrames > 0) {
    add(Plural(d.outcome.overlongFrames, " frame", " frames") + " had more than 29 fields");
  }
  if (d.outcome.bareMarkerLines > 0) {
    add(Plural(d.outcome.bareMarkerLines, " line", " lines") +
        " had no blank after the marker and gave no record");
  }
  return summary;
}

}  // namespace

}  // namespace ormis
