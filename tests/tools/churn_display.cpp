// A short-lived X client over and over: connects to the display and
// disconnects again, RATE times a second, until killed. Against a server
// that resets when its last client leaves, each disconnect may reset it.
// Usage: churn_display [RATE]
#include <cstdlib>

#include <X11/Xlib.h>
#include <unistd.h>

int main(int argc, char** argv) {
  const long rate = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 50;
  const auto pause = static_cast<useconds_t>(1000000 / (rate > 0 ? rate : 50));
  for (;;) {
    Display* display = XOpenDisplay(nullptr);
    if (display != nullptr) XCloseDisplay(display);
    ::usleep(pause);
  }
}
