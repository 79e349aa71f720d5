#pragma once
// What the X server and the window manager say about the desktop and about
// this process's windows, read through the connection the display check
// holds. Every query tolerates windows that vanish meanwhile.

#include <X11/Xlib.h>
#include <opencv2/core.hpp>

#include "display/windows/frame_extents.h"

namespace objcount {

// A window of this process as it stands on the screen.
struct WindowOnScreen {
  bool found = false;
  cv::Rect client;  // the window's own area, in screen coordinates
  FrameExtents frame;
  bool framed = false;  // the window manager has announced its frame

  cv::Rect outer() const {
    return {client.x - frame.left, client.y - frame.top,
            client.width + frame.left + frame.right,
            client.height + frame.top + frame.bottom};
  }
};

// The area a window may use: the primary monitor (XRandR), within the work
// area the window manager announces (_NET_WORKAREA), else the whole screen.
cv::Rect usable_area(Display* display);

// True when a window manager that follows the desktop conventions runs.
bool window_manager_running(Display* display);

// This process's mapped window with the given title, other than `passed_over`
// (an earlier window of that title that may not be gone yet), or None.
Window find_window(Display* display, const char* title, Window passed_over);

// Where the window stands; not found once it is gone or unmapped.
WindowOnScreen measure_window(Display* display, Window window);

}  // namespace objcount
