#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <string>

#include "decoding/number_format.h"
#include "ormis_version.h"
#include "ui/dialog_prompt.h"
#include "ui/file_names.h"
#include "ui/form1.h"

namespace {

void DescribeOptions(QCommandLineParser& parser) {
  parser.setApplicationDescription(QStringLiteral("ORMIS-4 telemetry viewer"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("LOG"), QStringLiteral("Log file to open at start."),
                               QStringLiteral("[LOG]"));
}

// --help and --version need no display, but QApplication aborts where there is none, so they
// are answered first, from a console application made only for that. Qt's own options
// (-style, -reverse, ...) are not removed yet: they are read here as unknown long options, so
// that no letter of them passes for -h or -v.
void AnswerHelpOrVersion(int& argc, char* argv[]) {
  QStringList arguments;
  for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
  QCommandLineParser parser;
  DescribeOptions(parser);
  parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
  parser.parse(arguments);
  const bool help = parser.isSet(QStringLiteral("help"));
  if (!help && !parser.isSet(QStringLiteral("version"))) return;
  QCoreApplication console(argc, argv);
  if (help) parser.showHelp(0);
  parser.showVersion();
}

}  // namespace

int main(int argc, char* argv[]) {
  QCoreApplication::setApplicationName(QStringLiteral("ormis-viewer"));
  QCoreApplication::setApplicationVersion(QLatin1String(ormis::kVersion));
  AnswerHelpOrVersion(argc, argv);

  QApplication app(argc, argv);
  QCommandLineParser parser;
  DescribeOptions(parser);
  parser.process(app);

  ormis::DialogPrompt prompt;
  // The user's decimal separator is read once, here, and handed to everything that needs it.
  ormis::Form1 window(ormis::ReadRegionalNumberFormat(), prompt);
  window.show();
  if (!parser.positionalArguments().isEmpty()) {
    const std::string log = ormis::ArgumentBytes(argc, argv, parser.positionalArguments().first());
    // From the event loop, so the window is up before the load begins.
    QTimer::singleShot(0, &window, [&window, log] { window.OpenLogFile(log); });
  }
  return app.exec();
}
