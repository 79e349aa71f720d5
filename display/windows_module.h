#pragma once
// What the windows module (objcount-windows.so, which links the window
// toolkit) offers the program: one table of entry points, fetched by name.

#include <opencv2/core.hpp>

// The X connection, declared as Xlib declares it, so that the program's
// driver needs none of Xlib's macros.
// NOLINTNEXTLINE(bugprone-reserved-identifier): Xlib's own name
typedef struct _XDisplay Display;

namespace objcount {

constexpr const char* WINDOWS_MODULE_FILE = "objcount-windows.so";
constexpr const char* WINDOWS_MODULE_ENTRY = "objcount_windows_module";
// Raised whenever the table changes, so a stale module is refused.
constexpr int WINDOWS_MODULE_VERSION = 1;

struct WindowsModule {
  int version;
  // From then on a fatal failure of the window toolkit ends the process
  // with one line on standard error and status 1, not with an abort.
  void (*handle_toolkit_failures)();
  // Opens "Orig" and "Result" side by side, "Result" right of "Orig" and
  // level with it, the pair wholly inside the screen area windows may use.
  // Both show their picture pixel for pixel where the pair fits, else both
  // scaled down alike to the largest size that fits. `display` is the
  // connection the program holds.
  void (*show_windows)(const cv::Mat& Orig_image, const cv::Mat& Result_image,
                       Display* display);
  // Returns after a key press in either window, or once either window has
  // been closed.
  void (*wait_for_key)();
  void (*close_windows)();
};

}  // namespace objcount

extern "C" const objcount::WindowsModule* objcount_windows_module();
