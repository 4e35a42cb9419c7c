// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/batch_options.h"

#include <getopt.h>

#include <algorithm>
#include <charconv>
#include <string>

namespace ormis {

// The help text. Its refusals for several logs, for --report-output and for --limits are the
// checks made at the end of ParseBatchOptions.
const char* const kBatchUsage =
    "Usage: ormis-decode [OPTIONS] LOG...\n"
    "Decodes the \"SYS \" frames of a telemetry log into a semicolon CSV, or into\n"
    "CSV, TSV or JSON Lines for other programs.\n"
    "LOG \"-\" reads standard input. Several logs are decoded in parallel, each to its\n"
    "own outputs by the default names; -o, --report-output, --problems and \"-\" as a\n"
    "LOG then are refused, since their outputs would collide.\n"
    "Nothing is lost: the outputs of a log are put in place only once all of them are\n"
    "complete; no output may be a log or the limits file; two logs whose default names\n"
    "meet are refused before anything is written; and at a default name, a link or\n"
    "anything but a plain file is refused, never written through.\n"
    "\n"
    "  -o, --output FILE          CSV destination, \"-\" for standard output.\n"
    "                             Default: beside the log, <name>_syst.csv, where <name>\n"
    "                             is the log's name up to its first dot;\n"
    "                             for \"-\": temp_syst.csv in the current directory;\n"
    "                             with --format csv, tsv or jsonl: <name>.csv, <name>.tsv,\n"
    "                             <name>.jsonl (temp.csv and so on for \"-\").\n"
    "                             \"-\", /dev/stdout, /dev/stderr and /dev/fd/N write to\n"
    "                             that stream as it is (>> appends), as do the same\n"
    "                             names for --report-output and --problems\n"
    "  -O, --output-dir DIR       put the default outputs in DIR instead of beside\n"
    "                             the log (temp_syst.csv and the like for \"-\" too)\n"
    "      --format FORMAT        classic (default): the viewer's semicolon CSV;\n"
    "                             csv: RFC 4180, \",\" between fields, \".\" decimals;\n"
    "                             tsv: the same with tabs;\n"
    "                             jsonl: one JSON object per record, with its \"line\" in\n"
    "                             the log (left out when reading standard input) and\n"
    "                             its \"capture_time\" when the line starts with one.\n"
    "                             csv, tsv and jsonl write every value in full\n"
    "      --no-header            leave out the header row, so outputs can be joined\n"
    "      --problems FILE        write the frame-problem report, \"-\" for standard\n"
    "                             output (refused when the CSV or the report goes there):\n"
    "                             line;record;channel;name;field;reason per problem;\n"
    "                             with --format csv, tsv or jsonl, in that format, with\n"
    "                             the limit crossed in level, bound and threshold\n"
    "      --limits FILE          also list the values outside this limits file's limits\n"
    "                             in the problem report (goes with --problems)\n"
    "      --report N             also write the record report of record N (1-based)\n"
    "      --report-output FILE   report destination, \"-\" for standard output.\n"
    "                             Default: <name>.info beside the log; temp.info for \"-\"\n"
    "      --decimal-separator SEP\n"
    "                             \".\" or \",\"; default: the user's regional setting\n"
    "      --max-records N        keep only the first N records (default: no limit)\n"
    "  -j, --jobs N               cores used: logs decoded at once, or the pieces of a\n"
    "                             single log (default: the number of cores)\n"
    "  -q, --quiet                no summary line on a good run: only errors and warnings\n"
    "      --progress WHEN        auto (default): show the count read on a terminal;\n"
    "                             always: also when standard error is not one;\n"
    "                             never. Under TERM=dumb or with NO_COLOR set, it is\n"
    "                             redrawn with \\r and blanks, no escape sequence\n"
    "  -h, --help                 show this help\n"
    "  -V, --version              show the version\n"
    "\n"
    "Exit status:\n"
    "  0  the outputs were written\n"
    "  1  the log could not be read, or an output could not be written\n"
    "  2  a usage error: an unknown option, a missing or malformed value, a limits\n"
    "     file that cannot be used, a report number beyond the records of the log,\n"
    "     outputs that would collide, or a default name in /dev or /proc\n";

namespace {

// Accepts only a whole non-negative decimal that fills the text. "" fails, "12x" stops at x and
// fails, "+5" fails because from_chars takes no plus sign, "-3" fails the value >= 0 check, and a
// number too large for int64 fails with out-of-range.
bool ParseCount(const std::string& text, std::int64_t& value) {
  if (text.empty()) return false;
  auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  return ec == std::errc() && ptr == text.data() + text.size() && value >= 0;
}

// The codes for options that have no short form start at 256, above every character code, so
// getopt_long's return value tells them apart from the short options.
enum : int {
  kReport = 256,
  kReportOutput,
  kSeparator,
  kMaxRecords,
  kFormat,
  kNoHeader,
  kProblems,
  kLimits,
  kProgress
};

// The table ends with an all-null entry, which both getopt_long and LongName use to find its end.
constexpr option kLongOptions[] = {
    {"output", required_argument, nullptr, 'o'},
    {"output-dir", required_argument, nullptr, 'O'},
    {"report", required_argument, nullptr, kReport},
    {"report-output", required_argument, nullptr, kReportOutput},
    {"decimal-separator", required_argument, nullptr, kSeparator},
    {"max-records", required_argument, nullptr, kMaxRecords},
    {"format", required_argument, nullptr, kFormat},
    {"no-header", no_argument, nullptr, kNoHeader},
    {"problems", required_argument, nullptr, kProblems},
    {"limits", required_argument, nullptr, kLimits},
    {"jobs", required_argument, nullptr, 'j'},
    {"help", no_argument, nullptr, 'h'},
    {"quiet", no_argument, nullptr, 'q'},
    {"progress", required_argument, nullptr, kProgress},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};

// Finds the long name for an option code by a linear walk of the table, giving "--output" for 'o'.
// It returns an empty string when no entry has that code.
std::string LongName(int val) {
  const option* o = kLongOptions;
  while (o->name != nullptr && o->val != val) ++o;
  return o->name != nullptr ? std::string("--") + o->name : std::string();
}

// What is wrong with the option getopt_long just refused (returned '?' or ':' for).
std::string Refusal(int c, char** argv) {
  // optopt holds the code of the option that lacks a value, so a bare -o is reported by its long
  // name: "option --output needs a value".
  if (c == ':') return "option " + LongName(optopt) + " needs a value";
  // A '?' whose optopt matches a table entry is a value given to an option that takes none, as in
  // --quiet=1.
  if (!LongName(optopt).empty()) return "option " + LongName(optopt) + " takes no value";
  // An unknown short option such as -x leaves its character in optopt.
  if (optopt != 0) return std::string("unknown option -") + static_cast<char>(optopt);
  // An unknown long option leaves optopt at 0. The word just scanned is argv[optind - 1], and
  // anything from '=' on is cut away, so --colour=red reads "unknown option --colour".
  const std::string arg = argv[optind - 1];
  return "unknown option " + arg.substr(0, arg.find('='));
}

// Checks one option's value and stores it; the reason when it does not fit.
std::string TakeOption(int c, const std::string& value, BatchOptions& o) {
  // Codes not listed here, which the parse loop does not pass in, fall through to an empty result.
  switch (c) {
    case 'h':
      o.help = true;
      break;
    case 'V':
      o.version = true;
      break;
    case 'q':
      o.quiet = true;
      break;
    case kProgress:
      if (value == "auto") {
        o.progress = ProgressMode::Auto;
      } else if (value == "always") {
        o.progress = ProgressMode::Always;
      } else if (value == "never") {
        o.progress = ProgressMode::Never;
      } else {
        return "--progress takes auto, always or never, not '" + value + "'";
      }
      break;
    case 'o':
      o.output = value;
      if (value.empty()) return "option --output needs a file name";
      break;
    case 'O':
      o.outputDir = value;
      if (value.empty()) return "option --output-dir needs a folder";
      break;
    case kReportOutput:
      o.reportOutput = value;
      if (value.empty()) return "option --report-output needs a file name";
      break;
    // ParseCount accepts 0, so the check for values below 1 is what refuses "--report 0".
    case kReport:
      if (!ParseCount(value, o.report) || o.report < 1)
        return "--report takes a record number from 1 on, not '" + value + "'";
      break;
    // 0 is accepted and keeps no records. The default of -1 means no limit.
    case kMaxRecords:
      if (!ParseCount(value, o.maxRecords))
        return "--max-records takes a whole number from 0 on, not '" + value + "'";
      break;
    case kFormat:
      // classic clears the format, and the empty optional then selects the viewer's semicolon CSV.
      if (value == "classic") {
        o.format.reset();
      } else if (const std::optional<TableFormat> table = TableFormatByName(value)) {
        o.format = table;
      } else {
        return "--format takes classic, csv, tsv or jsonl, not '" + value + "'";
      }
      break;
    case 'j': {
      std::int64_t jobs = 0;
      // Anything outside 1 to 1024 is refused, including 0, so the "one per core" default of jobs
      // = 0 cannot be set from the command line.
      if (!ParseCount(value, jobs) || jobs < 1 || jobs > 1024)
        return "--jobs takes a number from 1 to 1024, not '" + value + "'";
      o.jobs = static_cast<int>(jobs);
      break;
    }
    case kProblems:
      o.problems = value;
      if (value.empty()) return "option --problems needs a file name";
      break;
    case kLimits:
      o.limits = value;
      if (value.empty()) return "option --limits needs a file name";
      break;
    case kNoHeader:
      o.header = false;
      break;
    case kSeparator:
      // Only these two one-character texts pass, so value[0] is their only character.
      if (value != "." && value != ",")
        return "--decimal-separator takes \".\" or \",\", not '" + value + "'";
      o.separator = value[0];
      break;
  }
  return {};
}

}  // namespace

// Runs getopt_long over a private argv built from copies of the arguments, stores each option
// through TakeOption, gathers LOGs, and then applies the checks that span several options. Only
// the first error is returned.
ParsedOptions ParseBatchOptions(const std::vector<std::string>& args) {
  ParsedOptions parsed;
  BatchOptions& o = parsed.options;
  // getopt_long reorders the pointers it is given, never the texts: it gets copies of both.
  std::vector<std::string> texts = args;
  // getopt_long starts scanning at index 1, so a program name goes in front and argc counts it.
  texts.insert(texts.begin(), "ormis-decode");
  // The pointers point into texts, which is not resized after this point, so they stay valid for
  // the whole parse. A trailing null ends the array the way a real argv does.
  std::vector<char*> argv;
  for (std::string& text : texts) argv.push_back(text.data());
  argv.push_back(nullptr);
  const int argc = static_cast<int>(texts.size());

  std::vector<std::string> positional;
  // getopt_long keeps its place in globals; 0 makes it start afresh, so this can run again.
  optind = 0;
  // A 0 here keeps getopt_long from printing messages of its own; Refusal words them instead.
  opterr = 0;
  // "-" hands over the LOG where it stands whatever POSIXLY_CORRECT says, so options may
  // follow it; ":" tells a missing value apart from an unknown option.
  for (int c; (c = getopt_long(argc, argv.data(), "-:hqVo:O:j:", kLongOptions, nullptr)) != -1;) {
    // With the leading "-" in the option string, each non-option word comes back as code 1, with
    // the word in optarg.
    if (c == 1) {
      positional.emplace_back(optarg);
    } else if (c == '?' || c == ':') {
      parsed.error = Refusal(c, argv.data());
    } else {
      // Options that take no value leave optarg null, and they get an empty text instead.
      parsed.error = TakeOption(c, optarg != nullptr ? optarg : "", o);
    }
    // The first refusal ends parsing, so later options are never checked.
    if (!parsed.error.empty()) return parsed;
  }
  // Whatever follows "--".
  for (int i = optind; i < argc; ++i) positional.emplace_back(argv[static_cast<std::size_t>(i)]);

  // --help and --version need no LOG, so "ormis-decode --help" alone is fine.
  if (o.help || o.version) return parsed;
  if (positional.empty()) {
    parsed.error = "no LOG given";
  } else {
    o.logs = positional;
    // The first LOG is set here; RunAll sets log again for each log it runs.
    o.log = positional[0];
  }
  // With several logs, a single named output or a report on standard input would collide. The
  // checks run in order and report the first that applies.
  if (parsed.error.empty() && positional.size() > 1) {
    const bool stdinLog = std::find(positional.begin(), positional.end(), "-") != positional.end();
    if (!o.output.empty()) {
      parsed.error = "--output names one file; several logs each get their own";
    } else if (!o.reportOutput.empty()) {
      parsed.error = "--report-output names one file; several logs each get their own";
    } else if (!o.problems.empty()) {
      parsed.error = "--problems goes with one log: its rows do not name the log";
    } else if (stdinLog) {
      parsed.error = "\"-\" (standard input) goes alone, not among several logs";
    }
  }
  // A report of 0 means no --report, so a report output would have nothing to hold.
  if (parsed.error.empty() && !o.reportOutput.empty() && o.report == 0) {
    parsed.error = "--report-output goes with --report N";
  }
  // The limits only feed the problem report, so they need --problems.
  if (parsed.error.empty() && !o.limits.empty() && o.problems.empty()) {
    parsed.error = "--limits goes with --problems FILE";
  }
  return parsed;
}

}  // namespace ormis
