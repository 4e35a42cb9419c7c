// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/signal_cleanup.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace ormis {

RemoveTemporariesOnSignal::RemoveTemporariesOnSignal(TemporaryNames& names) : names_(names) {
  sigemptyset(&watched_);
  // Every signal that ends a program by default and can be caught, but SIGPIPE, which a
  // write raises on its own thread (the write's EPIPE says it), and those of faults.
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM,
                        SIGPROF, SIGXCPU}) {
    // A blocked signal is queued even when ignored, so an ignored one must not be watched.
    struct sigaction current {};
    if (::sigaction(sig, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
      sigaddset(&watched_, sig);
    }
  }
  signalFd_ = ::signalfd(-1, &watched_, SFD_CLOEXEC);
  stopFd_ = ::eventfd(0, EFD_CLOEXEC);
  if (signalFd_ < 0 || stopFd_ < 0) return;  // the default actions stay
  ::pthread_sigmask(SIG_BLOCK, &watched_, &previousMask_);
  thread_ = std::jthread([this] { watch(); });
}

RemoveTemporariesOnSignal::~RemoveTemporariesOnSignal() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    (void)!::write(stopFd_, &one, sizeof one);
    thread_.join();
    ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
  }
  if (signalFd_ >= 0) ::close(signalFd_);
  if (stopFd_ >= 0) ::close(stopFd_);
}

void RemoveTemporariesOnSignal::watch() {
  pollfd fds[2] = {{signalFd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
  for (;;) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    signalfd_siginfo info{};
    if (::read(signalFd_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
    const int sig = static_cast<int>(info.ssi_signo);
    // Held until the end, so no new temporary is named while the process goes down.
    const auto hold = names_.removeAll();
    ::signal(sig, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, sig);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
  }
}

}  // namespace ormis
