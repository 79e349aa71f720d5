#pragma once

#include <opencv2/core.hpp>

namespace objcount {

constexpr const char* ORIG_WINDOW = "Orig";
constexpr const char* RESULT_WINDOW = "Result";

// True when DISPLAY names a display, whether or not it answers.
bool display_named();

// True when a display server answers. The window toolkit aborts the whole
// process when it has none, so this is asked before the first window. The
// connection stays open for the run.
bool display_reachable();

// Loads the windows module; false, with a line on standard error, when it
// cannot be loaded. The functions below need it.
bool load_windows();

// From now on a fatal failure of the window toolkit ends the process with
// one line on standard error and status 1, not with an abort.
void handle_toolkit_failures();

// Opens "Orig" and "Result" side by side, "Result" right of "Orig" and
// level with it, the pair wholly inside the screen area windows may use.
// Both show their picture pixel for pixel where the pair fits, else both
// scaled down alike to the largest size that fits.
void show_windows(const cv::Mat& Orig_image, const cv::Mat& Result_image);

// Returns after a key press in either window, or once either window has
// been closed.
void wait_for_key();

void close_windows();

}  // namespace objcount
