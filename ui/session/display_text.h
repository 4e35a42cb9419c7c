// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace ormis {

// File names on this system are bytes, not always UTF-8. The core opens them by their
// bytes; the window shows them through DisplayText and never turns its text back into a
// name, since a QString holds no form of the bytes that are not UTF-8.

// The text to show for bytes that should be UTF-8: a byte that is not part of a valid
// sequence, and a control byte, shows as \xHH, so a name stays recognisable and one line.
QString DisplayText(std::string_view bytes);

// The bytes of `argument`, one of QCoreApplication::arguments(), as it stands in argv.
// Qt decodes each argument as UTF-8, which replaces any other byte; the first argv entry
// from index 1 on that decodes to the same text holds the bytes. argc and argv are those
// QApplication left after taking its own options out. Without a match, the text's UTF-8.
std::string ArgumentBytes(int argc, const char* const* argv, const QString& argument);

}  // namespace ormis
