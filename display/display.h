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

// Writes the picture; the format follows from the name's extension. False
// when it could not be written.
bool save_result_image(const char* Result_name, const cv::Mat& Result_image);

}  // namespace objcount
