#pragma once
// A process's window found by its title among the X server's windows,
// for the program's own windows and for the tools that time them.
//
//   find_window_of   the viewable window titled `title` whose _NET_WM_PID
//                    is `pid`, not one of `passed_over`, among the
//                    top-level windows and, under a window manager, the
//                    windows inside its frames; None when there is none

#include <set>

#include <X11/Xlib.h>

namespace objcount {

Window find_window_of(Display* display, const char* title, long pid,
                      const std::set<Window>& passed_over);

}  // namespace objcount
