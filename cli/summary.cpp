#include "cli/summary.h"

namespace ormis {
namespace {

std::string OutputKind(const BatchOptions& o) {
  if (!o.format) return "CSV";
  switch (*o.format) {
    case TableFormat::Csv:
      return "csv";
    case TableFormat::Tsv:
      return "tsv";
    case TableFormat::Jsonl:
      return "jsonl";
  }
  return "CSV";
}

}  // namespace

std::string Plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + (n == 1 ? one : many);
}

std::string Summary(const BatchOptions& o, const Decoded& d, const std::string& csvWhere) {
  std::string summary = Plural(d.records, " record", " records") + " decoded from " +
                        Plural(d.outcome.linesRead, " line", " lines") + "; " + OutputKind(o) +
                        " written to " + csvWhere;
  if (const std::int64_t cut = d.outcome.cutLines; cut > 0) {
    summary += "; " + Plural(cut, " line was", " lines were") +
               " longer than 1 MiB and read only up to there";
  }
  if (d.outcome.failedFields > 0) {
    summary += "; " + Plural(d.outcome.failedFields, " field", " fields") + " did not convert";
  }
  if (d.outcome.missingFields > 0) {
    summary += "; " + Plural(d.outcome.missingFields, " field was", " fields were") +
               " missing from frames cut short";
  }
  if (d.outcome.overlongFrames > 0) {
    summary +=
        "; " + Plural(d.outcome.overlongFrames, " frame", " frames") + " had more than 29 fields";
  }
  if (d.outcome.bareMarkerLines > 0) {
    summary += "; " + Plural(d.outcome.bareMarkerLines, " line", " lines") +
               " had no blank after the marker and gave no record";
  }
  if (d.problemFields) {
    summary +=
        "; problem report: " + Plural(*d.problemFields, " problem field", " problem fields") +
        ", " + Plural(*d.problemLines, " problem line", " problem lines");
    if (d.limitViolations) {
      summary += ", " + Plural(*d.limitViolations, " value", " values") + " out of limits";
    }
  }
  if (const std::optional<char> hint = d.outcome.separatorHint) {
    summary += std::string("; fields use '") + *hint +
               "' as decimal separator: try --decimal-separator " + *hint;
  }
  return summary;
}

}  // namespace ormis
