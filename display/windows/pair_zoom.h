#pragma once
// Zoom and pan of a pair of windows, driven by the mouse: the wheel over
// either window zooms both about the point under the pointer, a drag with
// the left button moves both, a double click returns both to the fitted
// view; the drag follows the pointer outside the windows until the button
// is released. While the pointer is over either window, both outline what
// it points at (pointing.h) and a tooltip at the pointer says what that
// is. The toolkit's own zoom of a single window is kept out: the mouse
// events of both windows are taken before the toolkit sees them, and so
// are the keys it keeps for its zoom (Ctrl with another key), which it
// would not report as key presses.
//
//   take_pair_input    from the pair's opening on, the toolkit no longer
//                      sees the mouse or its zoom keys in either window
//   take_key_pressed   true once, after such a key was pressed
//   start_zooming      the pair stands: its full-size pictures, the
//                      fitted ones the windows show, and what the analysis
//                      found in the sample
//   stop_zooming       the pictures are let go; the mouse does nothing more
//
// What the pair's input does is kept in a PairZoom, part of the windows
// module's one state; the toolkit's event filter reaches it through the
// pointer it is given when it is installed.

#include <opencv2/core.hpp>

#include "display/windows/pointing.h"
#include "display/windows/zoom_view.h"

namespace objcount {

struct PairPictures {
  cv::Mat orig;
  cv::Mat result;
};

// The zoom of the pair standing now, and the pointer's part in it.
struct ZoomedPair {
  bool active = false;
  PairPictures full_size;
  PairPictures fitted;
  ZoomFrame frame;
  ZoomView view;
  bool dragging = false;
  cv::Point drag_start;  // on the screen
  ZoomView view_at_drag;
  int wheel_angle = 0;  // turned but not yet a whole notch
  bool drawing_due = false;
  SampleFacts facts;
  Pointed pointed;  // nothing while the pointer is outside both windows
};

struct PairZoom {
  ZoomedPair pair;
  // A key the toolkit keeps for itself was pressed in the pair.
  bool key_taken = false;
  bool input_taken = false;  // the event filter is installed
};

void take_pair_input(PairZoom& zoom);
bool take_key_pressed(PairZoom& zoom);
void start_zooming(PairZoom& zoom, const PairPictures& full_size,
                   const PairPictures& fitted, SampleFacts&& facts);
void stop_zooming(PairZoom& zoom);

}  // namespace objcount
