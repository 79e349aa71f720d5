#include "app/ending_signals.h"

#include <csignal>
#include <cstdlib>

#include <pthread.h>
#include <unistd.h>

#include "support/new_file.h"

namespace objcount {

namespace {

bool ignored_from_the_start(int signal_number) {
  struct sigaction current {};
  return ::sigaction(signal_number, nullptr, &current) == 0 &&
         current.sa_handler == SIG_IGN;
}

sigset_t watched_signals() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    if (!ignored_from_the_start(signal_number)) sigaddset(&set, signal_number);
  }
  return set;
}

// Ends the process by the signal, from the one thread that has it
// unblocked, with the default action restored.
[[noreturn]] void end_by(int signal_number) {
  std::signal(signal_number, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal_number);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  std::raise(signal_number);
  // Not reached, since the default action of each of them ends the process.
  std::_Exit(128 + signal_number);
}

void* wait_for_ending_signal(void* set) {
  int signal_number = 0;
  while (sigwait(static_cast<sigset_t*>(set), &signal_number) != 0) {
  }
  end_naming();
  end_by(signal_number);
}

}  // namespace

void watch_for_ending_signals() {
  std::signal(SIGPIPE, SIG_IGN);
  // A file-size limit (ulimit -f) fails the write, which then stops the
  // run with its cause, as a full disk does.
  std::signal(SIGXFSZ, SIG_IGN);
  static sigset_t set = watched_signals();
  if (pthread_sigmask(SIG_BLOCK, &set, nullptr) != 0) return;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t watcher;
  const bool started =
      pthread_create(&watcher, &attributes, wait_for_ending_signal, &set) == 0;
  pthread_attr_destroy(&attributes);
  // Without the thread the signals end the run at once, as by default.
  if (!started) pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace objcount
