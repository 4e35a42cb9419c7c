// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// Settings of the test run's own, so that no test reads or changes the user's.
#define ORMIS_UI_TEST_SETTINGS() \
  QTemporaryDir settingsDir;     \
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(settingsDir.path()))

// Runs a Qt Test object headless unless the caller chose a platform.
#define ORMIS_UI_TEST_MAIN(TestObject)                                                           \
  int main(int argc, char* argv[]) {                                                             \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    ORMIS_UI_TEST_SETTINGS();                                                                    \
    QApplication app(argc, argv);                                                                \
    TestObject test;                                                                             \
    return QTest::qExec(&test, argc, argv);                                                      \
  }
