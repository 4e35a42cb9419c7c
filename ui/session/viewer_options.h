// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QCommandLineParser>
#include <QString>
#include <QStringList>
#include <optional>

namespace ormis {

// ormis-viewer [--record N] [--channel I] [LOG]
struct ViewerOptions {
  std::optional<QString> log;
  std::optional<int> record;   // 1 on; the load's last record when beyond it
  std::optional<int> channel;  // 0 to 28
  bool help = false;
  bool version = false;
  // What is wrong with the command line; the program exits with status 2.
  QString error;
};

// Describes the options to `parser`, for parsing and for --help.
void DescribeViewerOptions(QCommandLineParser& parser);

// `arguments` without the options QApplication takes for itself (-platform NAME, -style=S,
// -reverse, ...), so the program's own can be checked before the window system starts, which
// aborts where there is no display. Everything after "--" stays.
QStringList WithoutToolkitOptions(const QStringList& arguments);

// Reads `arguments` (argv as text, the program first). Qt's own options must be gone already,
// except when only --help and --version matter.
ViewerOptions ParseViewerOptions(QCommandLineParser& parser, const QStringList& arguments);

}  // namespace ormis
