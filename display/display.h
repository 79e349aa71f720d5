#pragma once

#include <opencv2/core.hpp>

namespace objcount {

constexpr const char* ORIG_WINDOW = "Orig";
constexpr const char* RESULT_WINDOW = "Result";

// True when a display server answers. The window toolkit aborts the whole
// process when it has none, so this is asked before the first window.
bool display_reachable();

// Opens "Orig" and "Result", each exactly its picture's size, and places
// "Result" to the right of "Orig".
void show_windows(const cv::Mat& Orig_image, const cv::Mat& Result_image);

// Returns after a key press in either window, or once either window has
// been closed.
void wait_for_key();

void close_windows();

}  // namespace objcount
