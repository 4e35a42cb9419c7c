#pragma once

#include <QApplication>
#include <QtTest>

// Runs a Qt Test object headless unless the caller chose a platform.
#define ORMIS_UI_TEST_MAIN(TestObject)                                                           \
  int main(int argc, char* argv[]) {                                                             \
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen"); \
    QApplication app(argc, argv);                                                                \
    TestObject test;                                                                             \
    return QTest::qExec(&test, argc, argv);                                                      \
  }
