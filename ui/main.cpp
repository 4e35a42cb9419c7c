// SPDX-License-Identifier: GPL-3.0-or-later
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <string>

#include "decoding/number_format.h"
#include "ormis_version.h"
#include "ui/session/display_text.h"
#include "ui/session/viewer_options.h"
#include "ui/window/dialog_prompt.h"
#include "ui/window/main_window.h"

namespace {

int CommandLineError(const QString& error) {
  std::fprintf(stderr, "ormis-viewer: %s\nTry 'ormis-viewer --help' for the options.\n",
               qPrintable(error));
  return 2;
}

// --help, --version and a wrong command line need no display, and QApplication aborts where
// there is none, so they are answered before it starts. Qt's own options (-style, ...) are
// still in argv here and are set aside; read as long options, no letter of the rest passes
// for -h or -v.
int AnswerWithoutDisplay(int& argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  ormis::DescribeViewerOptions(parser);
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  const ormis::ViewerOptions options =
      ormis::ParseViewerOptions(parser, ormis::WithoutToolkitOptions(arguments));
  if (options.help || options.version) {
    QCoreApplication console(argc, argv);
    if (options.help) parser.showHelp(0);
    parser.showVersion();
  }
  return options.error.isEmpty() ? -1 : CommandLineError(options.error);
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(QStringLiteral("ormis-viewer"));
  QCoreApplication::setApplicationVersion(QLatin1String(ormis::kVersion));
  if (const int status = AnswerWithoutDisplay(argc, argv); status >= 0) return status;

  QApplication app(argc, argv);
  QCommandLineParser parser;
  ormis::DescribeViewerOptions(parser);
  const ormis::ViewerOptions options = ormis::ParseViewerOptions(parser, app.arguments());
  if (!options.error.isEmpty()) return CommandLineError(options.error);

  ormis::DialogPrompt prompt;
  // The user's decimal separator is read once, here, and handed to everything that needs it.
  ormis::MainWindow window(ormis::ReadRegionalNumberFormat(), prompt);
  window.restoreSavedView();
  window.show();
  ormis::StartRequest start;
  if (options.log) start.log = ormis::ArgumentBytes(argc, argv, *options.log);
  start.record = options.record;
  start.channel = options.channel;
  // From the event loop, so the window is up before the load begins.
  QTimer::singleShot(0, &window, [&window, start] { window.openAtStart(start); });
  return app.exec();
}
