#pragma once
// Inside the windows module: the operations its table offers the program
// (display/windows_module.h says what each does), over the module's one
// state, which its entry points own and hand in.

#include <X11/Xlib.h>
#include <opencv2/core.hpp>

#include "display/windows/frame_extents.h"
#include "display/windows/pair_zoom.h"
#include "display/windows/window_names.h"
#include "display/windows_module.h"

namespace objcount {

// The X windows of a sample's pair, found once they are mapped. Each
// sample's windows are new ones; the last sample's may linger a moment.
struct PairIds {
  Window orig = None;
  Window result = None;
};

// Everything the module keeps from one call to the next.
struct WindowsState {
  // The connection the program holds, for the pair being shown.
  Display* display = nullptr;
  PairIds current_ids;
  PairIds previous_ids;
  // What earlier samples taught: the frame the window manager put around a
  // window, and how far from where the toolkit was asked to move it the
  // window's outer corner then stood.
  FrameExtents known_frame;
  cv::Point known_move_offset;
  // A key pressed while the windows were being placed; it is the sample's
  // key press.
  bool key_pressed_early = false;
  int early_key = -1;  // its code, as the toolkit gives it
  PairZoom zoom;
};

void handle_toolkit_failures();
void show_windows(WindowsState& state, const ShownSample& sample,
                  Display* display);
int wait_for_key(WindowsState& state);
void close_windows(WindowsState& state);

}  // namespace objcount
