#include "cli/batch_options.h"

#include <charconv>

namespace ormis {

const char* const kBatchUsage =
    "Usage: ormis-decode [OPTIONS] LOG\n"
    "Decodes the \"SYS \" frames of a telemetry log into a semicolon CSV.\n"
    "LOG \"-\" reads standard input.\n"
    "\n"
    "  -o, --output FILE          CSV destination, \"-\" for standard output.\n"
    "                             Default: beside the log, <name>_syst.csv;\n"
    "                             for \"-\": temp_syst.csv in the current directory\n"
    "      --report N             also write the record report of record N (1-based)\n"
    "      --report-output FILE   report destination, \"-\" for standard output.\n"
    "                             Default: <name>.info beside the log; temp.info for \"-\"\n"
    "      --decimal-separator SEP\n"
    "                             \".\" or \",\"; default: the user's regional setting\n"
    "      --max-records N        keep only the first N records (default: no limit)\n"
    "  -h, --help                 show this help\n"
    "      --version              show the version\n";

namespace {

bool ParseCount(const std::string& text, std::int64_t& value) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() && value >= 0;
}

}  // namespace

ParsedOptions ParseBatchOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  BatchOptions& o = parsed.options;
  std::vector<std::string> positional;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    if (optionsEnded || arg == "-" || arg.empty() || arg[0] != '-') {
      positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    std::optional<std::string> inlineValue;
    if (arg.rfind("--", 0) == 0) {
      if (auto eq = arg.find('='); eq != std::string::npos) {
        inlineValue = arg.substr(eq + 1);
        arg.resize(eq);
      }
    }
    auto value = [&](std::string& out) {
      if (inlineValue) {
        out = *inlineValue;
        return true;
      }
      if (i + 1 >= args.size()) {
        parsed.error = "option " + arg + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (arg == "-h" || arg == "--help") {
      o.help = true;
    } else if (arg == "--version") {
      o.version = true;
    } else if (arg == "-o" || arg == "--output") {
      if (!value(o.output)) return parsed;
      if (o.output.empty()) parsed.error = "option " + arg + " needs a file name";
    } else if (arg == "--report-output") {
      if (!value(o.reportOutput)) return parsed;
      if (o.reportOutput.empty()) parsed.error = "option --report-output needs a file name";
    } else if (arg == "--report") {
      if (!value(v)) return parsed;
      if (!ParseCount(v, o.report) || o.report < 1) {
        parsed.error = "--report takes a record number from 1 on, not '" + v + "'";
      }
    } else if (arg == "--max-records") {
      if (!value(v)) return parsed;
      if (!ParseCount(v, o.maxRecords)) {
        parsed.error = "--max-records takes a whole number from 0 on, not '" + v + "'";
      }
    } else if (arg == "--decimal-separator") {
      if (!value(v)) return parsed;
      if (v == "." || v == ",") {
        o.separator = v[0];
      } else {
        parsed.error = "--decimal-separator takes \".\" or \",\", not '" + v + "'";
      }
    } else {
      parsed.error = "unknown option " + arg;
    }
    if (!parsed.error.empty()) return parsed;
  }
  if (o.help || o.version) return parsed;
  if (positional.empty()) {
    parsed.error = "no LOG given";
  } else if (positional.size() > 1) {
    parsed.error = "one LOG at a time, got " + std::to_string(positional.size());
  } else {
    o.log = positional[0];
  }
  if (parsed.error.empty() && !o.reportOutput.empty() && o.report == 0) {
    parsed.error = "--report-output goes with --report N";
  }
  return parsed;
}

}  // namespace ormis
