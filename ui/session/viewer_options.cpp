// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/session/viewer_options.h"

#include <algorithm>
#include <iterator>
#include <limits>

#include "decoding/channel_table.h"

namespace ormis {
namespace {

// These names both declare the options and query them, so the two cannot drift apart.
const QString kRecord = QStringLiteral("record");
const QString kChannel = QStringLiteral("channel");

// A whole number in [lowest, highest], or nothing.
std::optional<int> WholeNumber(const QString& text, int lowest, int highest) {
  bool ok = false;
  // With toInt, text that is not a whole number, or one beyond int's range, leaves ok false. Both
  // cases give nothing, just as a value outside [lowest, highest] does.
  const int n = text.toInt(&ok);
  if (!ok || n < lowest || n > highest) return std::nullopt;
  return n;
}

// QGuiApplication's and QApplication's own options, X11's included; Qt reads each with one
// dash or two.
const char* const kToolkitOptionsWithValue[] = {"platform",
                                                "platformpluginpath",
                                                "platformtheme",
                                                "plugin",
                                                "qwindowgeometry",
                                                "qwindowicon",
                                                "qwindowtitle",
                                                "geometry",
                                                "title",
                                                "icon",
                                                "display",
                                                "session",
                                                "style",
                                                "stylesheet",
                                                "name",
                                                "visual"};
// These take no value, so only the option itself is dropped.
const char* const kToolkitFlags[] = {"reverse", "widgetcount", "testability",  "nograb",
                                     "dograb",  "sync",        "qmljsdebugger"};

}  // namespace

QStringList WithoutToolkitOptions(const QStringList& arguments) {
  QStringList kept;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const QString& argument = arguments[i];
    // The program name and every argument not starting with a dash (the LOG, or a value of the
    // program's own options) are kept as they are.
    if (i == 0 || !argument.startsWith(QLatin1Char('-'))) {
      kept << argument;
      continue;
    }
    if (argument == QLatin1String("--")) {
      // Everything from "--" on is kept untouched, including the "--" itself, so the parser still
      // sees it.
      kept << arguments.mid(i);
      break;
    }
    // One or two dashes and any "=value" are stripped: "--style=Fusion" and "-style" both give
    // "style".
    QString name = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
    const qsizetype equals = name.indexOf(QLatin1Char('='));
    const bool inlineValue = equals >= 0;
    if (inlineValue) name.truncate(equals);
    const auto named = [&name](const char* option) { return name == QLatin1String(option); };
    if (std::any_of(std::begin(kToolkitOptionsWithValue), std::end(kToolkitOptionsWithValue),
                    named)) {
      // "-platform offscreen" drops both words. When such an option is last, i steps past the end
      // and the loop simply ends.
      if (!inlineValue) ++i;  // its value
      continue;
    }
    if (std::any_of(std::begin(kToolkitFlags), std::end(kToolkitFlags), named)) continue;
    // Options the toolkit does not own are left for the parser to accept or reject.
    kept << argument;
  }
  return kept;
}

void DescribeViewerOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral("ORMIS-4 telemetry viewer"));
  parser.addHelpOption();
  // -V as in ormis-decode; the -v of earlier versions stays, unlisted, for scripts that use it.
  parser.addOption(QCommandLineOption(QStringList{QStringLiteral("V"), QStringLiteral("version")},
                                      QStringLiteral("Displays version information.")));
  QCommandLineOption oldVersion(QStringLiteral("v"));
  // -v is still accepted but is left out of the --help text.
  oldVersion.setFlags(QCommandLineOption::HiddenFromHelp);
  parser.addOption(oldVersion);
  parser.addOption(QCommandLineOption(
      kRecord, QStringLiteral("Show record <N> of the log (1 on; past its end, the last)."),
      QStringLiteral("N")));
  parser.addOption(
      QCommandLineOption(kChannel,
                         QStringLiteral("Select channel <I> (0 to %1), as its round button would.")
                             .arg(CHANNEL_COUNT - 1),
                         QStringLiteral("I")));
  parser.addPositionalArgument(QStringLiteral("LOG"), QStringLiteral("Log file to open at start."),
                               QStringLiteral("[LOG]"));
}

ViewerOptions ParseViewerOptions(QCommandLineParser& parser, const QStringList& arguments) {
  ViewerOptions options;
  const bool parsed = parser.parse(arguments);
  // --help-all would need the display for its list of Qt options; it gets the plain help.
  options.help = parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"));
  options.version = parser.isSet(QStringLiteral("version")) || parser.isSet(QStringLiteral("v"));
  // The returned options keep whatever was set before the error.
  const auto fail = [&options](const QString& error) {
    options.error = error;
    return options;
  };
  // The --record and --channel checks run before the parser's own error is looked at, so a bad
  // value is reported with these messages first.
  if (parser.isSet(kRecord)) {
    options.record = WholeNumber(parser.value(kRecord), 1, std::numeric_limits<int>::max());
    if (!options.record) {
      return fail(QStringLiteral("--record takes a record number from 1 on, not '%1'.")
                      .arg(parser.value(kRecord)));
    }
  }
  if (parser.isSet(kChannel)) {
    options.channel = WholeNumber(parser.value(kChannel), 0, CHANNEL_COUNT - 1);
    if (!options.channel) {
      return fail(QStringLiteral("--channel takes a channel number from 0 to %1, not '%2'.")
                      .arg(CHANNEL_COUNT - 1)
                      .arg(parser.value(kChannel)));
    }
  }
  // A parser error, such as an unknown option or a missing value, is reported only after the two
  // value checks.
  if (!parsed) return fail(parser.errorText());
  const QStringList positional = parser.positionalArguments();
  if (positional.size() > 1) {
    return fail(
        QStringLiteral("Only one LOG can be opened; %1 were given.").arg(positional.size()));
  }
  if (!positional.isEmpty()) options.log = positional.first();
  // --record is checked against the LOG only after the positionals are read, because the LOG is a
  // positional argument.
  if (options.record && !options.log) {
    return fail(QStringLiteral("--record needs a LOG to show the record of."));
  }
  return options;
}

}  // namespace ormis
