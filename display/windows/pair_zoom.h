#pragma once
// Zoom and pan of a pair of windows, driven by the mouse: the wheel over
// either window zooms both about the point under the pointer, a drag with
// the left button moves both, a double click returns both to the fitted
// view. The toolkit's own zoom of a single window is kept out: the mouse
// events of both windows are taken before the toolkit sees them, and so
// are the keys it keeps for its zoom (Ctrl with another key), which it
// would not report as key presses.
//
//   take_pair_input    from the pair's opening on, the toolkit no longer
//                      sees the mouse or its zoom keys in either window
//   take_key_pressed   true once, after such a key was pressed
//   start_zooming      the pair stands: its full-size pictures, and the
//                      fitted ones the windows show
//   stop_zooming       the pictures are let go; the mouse does nothing more

#include <opencv2/core.hpp>

namespace objcount {

struct PairPictures {
  cv::Mat orig;
  cv::Mat result;
};

void take_pair_input();
bool take_key_pressed();
void start_zooming(const PairPictures& full_size, const PairPictures& fitted);
void stop_zooming();

}  // namespace objcount
