// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <array>
#include <cstring>
#include <exception>
#include <new>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>

namespace ormis {

// What a worker's task threw, as a text for the user. Kept without allocating, so that even
// running out of memory can be told.
class WorkerFailure {
 public:
  explicit WorkerFailure(const char* what) noexcept {
    if (what) std::strncpy(text_.data(), what, text_.size() - 1);
  }
  const char* text() const noexcept { return text_.data(); }

 private:
  std::array<char, 240> text_{};
};

// Runs work() and gives back what it threw, if anything: no exception leaves a worker, where
// it would end the program (std::terminate) and, in the Python module, the interpreter.
template <class Work>
std::optional<WorkerFailure> RunGuarded(Work&& work) noexcept {
  try {
    std::forward<Work>(work)();
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return WorkerFailure("not enough memory");
  } catch (const std::exception& e) {
    return WorkerFailure(e.what());
  } catch (...) {
    return WorkerFailure("an unknown failure");
  }
}

// The one way a worker thread starts: `task` (called with the thread's stop token where it
// takes one) runs guarded, and what it threw goes to `onFailure` on that thread, which hands
// it on to whoever shows it (posting it to the window's thread, say). A failure of
// onFailure itself is dropped: there is no one left to tell.
template <class Task, class OnFailure>
std::jthread GuardedThread(Task task, OnFailure onFailure) {
  return std::jthread([task = std::move(task),
                       onFailure = std::move(onFailure)](const std::stop_token& stop) mutable {
    const std::optional<WorkerFailure> failure = RunGuarded([&] {
      if constexpr (std::is_invocable_v<Task&, const std::stop_token&>) {
        task(stop);
      } else {
        task();
      }
    });
    if (failure) (void)RunGuarded([&] { onFailure(*failure); });
  });
}

}  // namespace ormis
