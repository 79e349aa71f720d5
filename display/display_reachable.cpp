/*
 * Tries a throwaway connection to the X server that DISPLAY names.
 */
#include <X11/Xlib.h>

#include "display/display.h"

namespace objcount {

bool display_reachable() {
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  XCloseDisplay(display);
  return true;
}

}  // namespace objcount
