#include <cstdlib>

#include <X11/Xlib.h>
#include <unistd.h>

#include "display/display.h"

namespace objcount {

namespace {

// The check's own connection, held for the run. A bare X server (Xvfb as
// xvfb-run starts it) resets when its last fully connected client leaves,
// and a reset cuts every connection still being set up, the toolkit's
// among them, which the toolkit answers with an abort. While this
// connection is open the server always has a client and cannot reset.
// Afterwards it serves to ask the window manager where windows may go.
Display* held_connection = nullptr;

// The same reset can cut this connection while it is being set up; a few
// tries over a fifth of a second tell that from a display that is not
// there.
constexpr int CONNECT_TRIES = 5;
constexpr useconds_t RETRY_PAUSE_US = 50000;

}  // namespace

bool display_named() {
  const char* name = std::getenv("DISPLAY");
  return name != nullptr && *name != '\0';
}

bool display_reachable() {
  if (held_connection != nullptr) return true;
  if (!display_named()) return false;
  for (int attempt = 0; attempt < CONNECT_TRIES; ++attempt) {
    if (attempt > 0) ::usleep(RETRY_PAUSE_US);
    held_connection = XOpenDisplay(std::getenv("DISPLAY"));
    if (held_connection != nullptr) return true;
  }
  return false;
}

Display* held_display() { return held_connection; }

}  // namespace objcount
