#pragma once
// What the windows module (objcount-windows.so, which links the window
// toolkit) offers the program: one table of entry points, fetched by name.

#include <X11/Xlib.h>
#include <opencv2/core.hpp>

namespace objcount {

constexpr const char* WINDOWS_MODULE_FILE = "objcount-windows.so";
constexpr const char* WINDOWS_MODULE_ENTRY = "objcount_windows_module";
// Raised whenever the table changes, so a stale module is refused.
constexpr int WINDOWS_MODULE_VERSION = 1;

struct WindowsModule {
  int version;
  void (*handle_toolkit_failures)();
  // `display` is the connection the display check holds.
  void (*show_windows)(const cv::Mat& Orig_image, const cv::Mat& Result_image,
                       Display* display);
  void (*wait_for_key)();
  void (*close_windows)();
};

// Inside the module.
void module_handle_toolkit_failures();
void module_show_windows(const cv::Mat& Orig_image, const cv::Mat& Result_image,
                         Display* display);
void module_wait_for_key();
void module_close_windows();

}  // namespace objcount

extern "C" const objcount::WindowsModule* objcount_windows_module();
