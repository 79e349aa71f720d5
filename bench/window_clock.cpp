// Times objcount's windows to the millisecond: starts the program, waits
// for its first pair of windows "Orig" and "Result" to be viewable, then
// presses a key into "Orig" (through XTest, as a keyboard would) and waits
// for the next pair, and so on. Prints "launch MS" once and "key MS" after
// each press but the last.
//
//   window_clock PRESSES PROGRAM
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <thread>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "display/windows/window_search.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start)
      .count();
}

int ignore_errors(Display*, XErrorEvent*) { return 0; }

struct Pair {
  Window orig = None;
  Window result = None;
};

// Polls every millisecond for a viewable pair not seen before, for up to
// 30 seconds.
bool wait_for_pair(Display* display, long pid, std::set<Window>& seen,
                   Pair& pair) {
  for (int poll = 0; poll < 30000; ++poll) {
    pair.orig = objcount::find_window_of(display, "Orig", pid, seen);
    pair.result = objcount::find_window_of(display, "Result", pid, seen);
    if (pair.orig != None && pair.result != None) {
      seen.insert(pair.orig);
      seen.insert(pair.result);
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void press_space(Display* display, Window window) {
  XSetInputFocus(display, window, RevertToParent, CurrentTime);
  const KeyCode space = XKeysymToKeycode(display, XK_space);
  XTestFakeKeyEvent(display, space, True, CurrentTime);
  XTestFakeKeyEvent(display, space, False, CurrentTime);
  XFlush(display);
}

pid_t start(const char* program) {
  const pid_t child = fork();
  if (child == 0) {
    const int quiet = open("/dev/null", O_RDWR);
    dup2(quiet, 0);
    dup2(quiet, 1);
    dup2(quiet, 2);
    execl(program, program, static_cast<char*>(nullptr));
    _exit(127);
  }
  return child;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: window_clock PRESSES PROGRAM\n", stderr);
    return 2;
  }
  const int presses = std::atoi(argv[1]);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fputs("window_clock: no display\n", stderr);
    return 1;
  }
  XSetErrorHandler(ignore_errors);
  std::set<Window> seen;
  Pair pair;
  const Clock::time_point launched = Clock::now();
  const pid_t child = start(argv[2]);
  bool found = wait_for_pair(display, child, seen, pair);
  if (found) std::printf("launch %.1f\n", ms_since(launched));
  for (int press = 1; press <= presses && found; ++press) {
    // Time to place the pair, and for a person to look.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const Clock::time_point pressed = Clock::now();
    press_space(display, pair.orig);
    if (press == presses) break;
    found = wait_for_pair(display, child, seen, pair);
    if (found) std::printf("key %.1f\n", ms_since(pressed));
  }
  if (!found) kill(child, SIGTERM);
  int status = 0;
  waitpid(child, &status, 0);
  XCloseDisplay(display);
  return found ? 0 : 1;
}
