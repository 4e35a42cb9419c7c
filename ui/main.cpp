#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <string>

#include "decoding/number_format.h"
#include "ui/dialog_prompt.h"
#include "ui/file_names.h"
#include "ui/form1.h"

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("ormis-viewer"));
  QApplication::setApplicationVersion(QStringLiteral(ORMIS_VERSION));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("ORMIS-4 telemetry viewer"));
  parser.addHelpOption();
  parser.addVersionOption();
  parser.addPositionalArgument(QStringLiteral("LOG"), QStringLiteral("Log file to open at start."),
                               QStringLiteral("[LOG]"));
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
