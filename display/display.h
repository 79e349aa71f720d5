#pragma once

#include <opencv2/core.hpp>

namespace objcount {

constexpr const char* ORIG_WINDOW = "Orig";
constexpr const char* RESULT_WINDOW = "Result";

// True when a display server answers. The window toolkit aborts the whole
// process when it has none, so this is asked before the first window. The
// connection stays open until the first windows stand (show_windows).
bool display_reachable();

// Closes the connection display_reachable holds, if it holds one.
void release_display_check();

// From now on a fatal failure of the window toolkit ends the process with
// one line on standard error and status 1, not with an abort.
void handle_toolkit_failures();

// Opens "Orig" and "Result", each exactly its picture's size, and places
// "Result" to the right of "Orig". Once they stand, the toolkit's own
// connection keeps the server up, and the check's connection is closed.
void show_windows(const cv::Mat& Orig_image, const cv::Mat& Result_image);

// Returns after a key press in either window, or once either window has
// been closed.
void wait_for_key();

void close_windows();

}  // namespace objcount
