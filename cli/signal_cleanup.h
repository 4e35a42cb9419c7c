// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <signal.h>

#include <thread>

#include "presentation/output_file.h"

namespace ormis {

// Removes the listed temporary files when a signal stops the program (SIGINT, SIGTERM, SIGHUP,
// SIGALRM and the others that end it and can be caught), then
// lets the signal end the process as it would have, so the shell still sees what stopped
// it. The signals are blocked and read on a thread of their own, where the removal may take
// a lock, which a signal handler may not. Create it before any other thread: threads
// inherit the blocked signals. A signal ignored at creation (nohup) stays ignored.
class RemoveTemporariesOnSignal {
 public:
  explicit RemoveTemporariesOnSignal(TemporaryNames& names);
  ~RemoveTemporariesOnSignal();
  RemoveTemporariesOnSignal(const RemoveTemporariesOnSignal&) = delete;
  RemoveTemporariesOnSignal& operator=(const RemoveTemporariesOnSignal&) = delete;

 private:
  void watch();

  TemporaryNames& names_;
  sigset_t watched_{};
  sigset_t previousMask_{};
  int signalFd_ = -1;
  int stopFd_ = -1;
  std::jthread thread_;
};

}  // namespace ormis
