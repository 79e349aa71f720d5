#pragma once
// Inside the windows module: the operations its table offers the program
// (display/windows_module.h says what each does).

#include <X11/Xlib.h>
#include <opencv2/core.hpp>

#include "display/windows/window_names.h"

namespace objcount {

void handle_toolkit_failures();
void show_windows(const cv::Mat& Orig_image, const cv::Mat& Result_image,
                  Display* display);
void wait_for_key();
void close_windows();

}  // namespace objcount
