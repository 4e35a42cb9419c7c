// SPDX-License-Identifier: GPL-3.0-or-later
#include "decoding/worker_guard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

namespace ormis {
namespace {

// RunGuarded is expected to return an empty optional when the task returns normally, and a
// WorkerFailure otherwise; each case throws a different kind of value and checks the text the
// failure carries.
TEST(WorkerGuard, WhatATaskThrowsBecomesItsFailure) {
  EXPECT_FALSE(RunGuarded([] {}));
  // Plain function pointers are enough because none of the lambdas capture anything, so each
  // converts to void (*)().
  const struct {
    const char* name;
    void (*task)();
    std::string text;
  } cases[] = {
      {"a standard exception", [] { throw std::length_error("vector too long"); },
       "vector too long"},
      {"out of memory", [] { throw std::bad_alloc(); }, "not enough memory"},
      {"anything else", [] { throw 42; }, "an unknown failure"},
      // A text longer than the failure holds is cut, never overrun.
      {"a long text", [] { throw std::runtime_error(std::string(1000, 'x')); },
       std::string(239, 'x')},
  };
  for (const auto& c : cases) {
    const std::optional<WorkerFailure> failure = RunGuarded(c.task);
    ASSERT_TRUE(failure) << c.name;
    EXPECT_EQ(std::string(failure->text()), c.text) << c.name;
  }
}

// Each worker lives in its own block, so the jthread destructor requests stop and joins before the
// expectations read told, toldOn or stopped; without the blocks those reads would race the worker.
TEST(WorkerGuard, AThreadThatThrowsHandsItsFailureOnAndTheProgramGoesOn) {
  std::string told;
  std::thread::id toldOn;
  std::thread::id ranOn;
  {
    std::jthread worker = GuardedThread(
        [&] {
          ranOn = std::this_thread::get_id();
          throw std::length_error("basic_string::_M_create");
        },
        [&](const WorkerFailure& failure) {
          told = failure.text();
          toldOn = std::this_thread::get_id();
        });
  }
  EXPECT_EQ(told, "basic_string::_M_create");
  // The report must run on the worker thread itself, not on the thread that created it.
  EXPECT_EQ(toldOn, ranOn);
  EXPECT_NE(toldOn, std::this_thread::get_id());

  // A task that takes the stop token gets the thread's; a failure of the report is dropped.
  std::atomic<bool> stopped{false};
  {
    // The loop ends only when the block closes and the jthread destructor requests stop, so
    // reaching stopped shows the task got that thread's own token; the throwing report must then
    // not end the test.
    std::jthread worker = GuardedThread(
        [&](const std::stop_token& stop) {
          while (!stop.stop_requested()) std::this_thread::yield();
          stopped = true;
          throw std::runtime_error("after the stop");
        },
        [](const WorkerFailure&) { throw std::runtime_error("nobody to tell"); });
  }
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace ormis
