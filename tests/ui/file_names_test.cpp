// SPDX-License-Identifier: GPL-3.0-or-later
#include <QtTest>
#include <string>
#include <vector>

#include "tests/ui/test_main.h"
#include "ui/session/display_text.h"

using namespace ormis;

// Data-driven checks of two helpers. DisplayText turns raw name bytes into a QString for display.
// ArgumentBytes finds the argv entry behind an argument that has already been parsed and returns
// that entry's bytes.
class FileNamesTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void bytesShowAsReadableText_data();
  void bytesShowAsReadableText();
  void argumentKeepsItsBytes_data();
  void argumentKeepsItsBytes();
};

// Each row pairs raw bytes with the exact text expected. Well-formed UTF-8 comes through as its
// characters. Every byte of a cut, overlong, surrogate or out-of-range sequence shows as a
// backslash, an x and two upper-case hex digits, and so do control bytes such as line feed and
// DEL.
void FileNamesTest::bytesShowAsReadableText_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("text");
  QTest::addRow("plain") << QByteArray("/logs/pass1.txt") << QStringLiteral("/logs/pass1.txt");
  QTest::addRow("UTF-8 kept") << QByteArray("caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x9B\xB0")
                              << QStringLiteral(u"café € 🛰");
  QTest::addRow("Latin-1 byte") << QByteArray("caf\xE9.txt") << QStringLiteral("caf\\xE9.txt");
  QTest::addRow("sequence cut at the end")
      << QByteArray("a\xE2\x82") << QStringLiteral("a\\xE2\\x82");
  QTest::addRow("sequence cut by ASCII")
      << QByteArray("\xE2\x82z") << QStringLiteral("\\xE2\\x82z");
  QTest::addRow("overlong slash") << QByteArray("\xC0\xAF") << QStringLiteral("\\xC0\\xAF");
  QTest::addRow("overlong 3 bytes")
      << QByteArray("\xE0\x80\xAF") << QStringLiteral("\\xE0\\x80\\xAF");
  QTest::addRow("surrogate") << QByteArray("\xED\xA0\x80") << QStringLiteral("\\xED\\xA0\\x80");
  QTest::addRow("past U+10FFFF") << QByteArray("\xF4\x90\x80\x80")
                                 << QStringLiteral("\\xF4\\x90\\x80\\x80");
  // The sequence for U+10FFFF still decodes, so the row before it checks the first value past that
  // limit.
  QTest::addRow("largest code point")
      << QByteArray("\xF4\x8F\xBF\xBF") << QString::fromUcs4(U"\U0010FFFF");
  QTest::addRow("line break and DEL") << QByteArray("a\nb\x7F") << QStringLiteral("a\\x0Ab\\x7F");
  QTest::addRow("empty") << QByteArray() << QString();
}

// The view is built from the data pointer and an explicit size, so the empty row passes a
// zero-length view.
void FileNamesTest::bytesShowAsReadableText() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, text);
  QCOMPARE(DisplayText(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size()))),
           text);
}

// Each row expects back the exact bytes of the argv entry at the positional index, whether or not
// those bytes are valid UTF-8.
void FileNamesTest::argumentKeepsItsBytes_data() {
  QTest::addColumn<QByteArrayList>("argv");
  QTest::addColumn<int>("positional");  // the argv index Qt's parser took as the log
  QTest::addRow("UTF-8 name") << QByteArrayList{"ormis-viewer", "caf\xC3\xA9.txt"} << 1;
  QTest::addRow("Latin-1 name") << QByteArrayList{"ormis-viewer", "caf\xE9.txt"} << 1;
  QTest::addRow("after --") << QByteArrayList{"ormis-viewer", "--", "-\xE9.txt"} << 2;
  // Both names read as U+FFFD: the first is the positional argument.
  QTest::addRow("two names alike as text") << QByteArrayList{"ormis-viewer", "\xE9", "\xE8"} << 1;
}

// The argument text comes from fromLocal8Bit, as a parser would give it. The pointers borrow each
// QByteArray's storage, and the argv list keeps that storage alive through the ArgumentBytes call.
void FileNamesTest::argumentKeepsItsBytes() {
  QFETCH(QByteArrayList, argv);
  QFETCH(int, positional);
  std::vector<const char*> pointers;
  for (const QByteArray& arg : argv) pointers.push_back(arg.constData());
  const QString argument = QString::fromLocal8Bit(argv.at(positional));
  QCOMPARE(QByteArray::fromStdString(
               ArgumentBytes(static_cast<int>(pointers.size()), pointers.data(), argument)),
           argv.at(positional));
}

ORMIS_UI_TEST_MAIN(FileNamesTest)
#include "file_names_test.moc"
