// SPDX-License-Identifier: GPL-3.0-or-later
#include <QScrollBar>
#include <QSignalSpy>
#include <QtTest>

#include "tests/ui/test_main.h"
#include "ui/window/record_navigator.h"

using ormis::RecordNavigator;

class RecordNavigatorTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void newMaximumKeepsMinimumAndClampsPosition_data();
  void newMaximumKeepsMinimumAndClampsPosition();
  void barAtRightEndOfReversedRangeIsPositionZero();
  void userMovesAreReportedProgramMaximumIsNot();
};

// Each row builds a navigator on 1..oldMaximum, moves it to position, then sets newMaximum. The
// bar's maximum is the distance between the two ends, so 12 gives 11 and 0 gives 1. Its value
// counts from the minimum's end, so position 5 of 1..12 is value 4.
void RecordNavigatorTest::newMaximumKeepsMinimumAndClampsPosition_data() {
  QTest::addColumn<int>("oldMaximum");
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("newMaximum");
  QTest::addColumn<int>("expectedPosition");
  QTest::addColumn<int>("barMaximum");
  QTest::addColumn<int>("barValue");

  QTest::addRow("position inside the new range stays") << 12 << 5 << 12 << 5 << 11 << 4;
  QTest::addRow("maximum below the position pulls it down") << 12 << 5 << 3 << 3 << 2 << 2;
  // Maximum 0 makes the range run from 1 down to 0; position 5 lies beyond the 1 end and lands
  // there, at bar value 0.
  QTest::addRow("maximum 0 from position 5 gives 1") << 12 << 5 << 0 << 1 << 1 << 0;
  QTest::addRow("maximum 0 from position 1 keeps 1") << 12 << 1 << 0 << 1 << 1 << 0;
  // Position 0 lies below the new range 1..12 and is raised to the minimum, 1, which is bar value
  // 0.
  QTest::addRow("back above the minimum from position 0") << 0 << 0 << 12 << 1 << 11 << 0;
  // The reversed range puts position 0 at the bar's right end, not below its left end.
  QTest::addRow("position 0, maximum stays 0") << 0 << 0 << 0 << 0 << 1 << 1;
  // A one-record range leaves the bar no travel, so its maximum and value are both 0.
  QTest::addRow("maximum equal to the minimum") << 12 << 7 << 1 << 1 << 0 << 0;
  QTest::addRow("1000 records") << 1 << 1 << 1000 << 1 << 999 << 0;
}

void RecordNavigatorTest::newMaximumKeepsMinimumAndClampsPosition() {
  QFETCH(int, oldMaximum);
  QFETCH(int, position);
  QFETCH(int, newMaximum);
  QFETCH(int, expectedPosition);
  QFETCH(int, barMaximum);
  QFETCH(int, barValue);

  QScrollBar bar(Qt::Horizontal);
  // The position is set apart from construction so that the first compare shows it was taken
  // within the old range before the new maximum clamps it.
  RecordNavigator navigator(&bar, 1, oldMaximum, 1);
  navigator.setPosition(position);
  QCOMPARE(navigator.position(), position);

  navigator.setMaximum(newMaximum);
  QCOMPARE(navigator.minimum(), 1);
  QCOMPARE(navigator.maximum(), newMaximum);
  QCOMPARE(navigator.position(), expectedPosition);
  // The minimum stands at the bar's left end whichever way the range runs.
  QCOMPARE(bar.minimum(), 0);
  QCOMPARE(bar.maximum(), barMaximum);
  QCOMPARE(bar.value(), barValue);
}

void RecordNavigatorTest::barAtRightEndOfReversedRangeIsPositionZero() {
  QScrollBar bar(Qt::Horizontal);
  RecordNavigator navigator(&bar, 1, 12, 5);
  navigator.setMaximum(0);
  // The spy starts after setMaximum, so only the two bar actions below can be counted.
  QSignalSpy moved(&navigator, &RecordNavigator::positionChanged);

  // On the reversed range 1..0 the bar runs 0..1, and value 1 stands for position 0.
  bar.triggerAction(QAbstractSlider::SliderToMaximum);
  QCOMPARE(navigator.position(), 0);
  bar.triggerAction(QAbstractSlider::SliderToMinimum);
  QCOMPARE(navigator.position(), 1);
  QCOMPARE(moved.count(), 2);
  QCOMPARE(moved.at(0).at(0).toInt(), 0);
  QCOMPARE(moved.at(1).at(0).toInt(), 1);
}

void RecordNavigatorTest::userMovesAreReportedProgramMaximumIsNot() {
  QScrollBar bar(Qt::Horizontal);
  RecordNavigator navigator(&bar, 1, 12, 1);
  QSignalSpy moved(&navigator, &RecordNavigator::positionChanged);

  // Single steps and setValue on the bar are both reported, so the count is 2 after these two
  // moves.
  bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
  QCOMPARE(navigator.position(), 2);
  bar.setValue(bar.maximum());
  QCOMPARE(navigator.position(), 12);
  QCOMPARE(moved.count(), 2);

  navigator.setMaximum(4);  // moves the position to 4 without an event
  QCOMPARE(navigator.position(), 4);
  QCOMPARE(moved.count(), 2);

  // 40 is clamped to 4, which is the position already held, so no signal is added and the count
  // stays 2.
  navigator.setPosition(40);  // clamped, and reported
  QCOMPARE(navigator.position(), 4);
  QCOMPARE(moved.count(), 2);
  navigator.setPosition(2);
  QCOMPARE(moved.count(), 3);
  // Position 2 on 1..4 is bar value 1.
  QCOMPARE(bar.value(), 1);
}

// Expands to a main that runs headless unless a platform was chosen, with settings in a temporary
// folder.
ORMIS_UI_TEST_MAIN(RecordNavigatorTest)
#include "record_navigator_test.moc"
