#pragma once
// What the windows module (objcount-windows.so, which links the window
// toolkit) offers the program: one table of entry points, fetched by name.

#include <cstddef>
#include <cstdint>
#include <optional>

#include <opencv2/core.hpp>

#include "analysis/common/image_conventions.h"
#include "analysis/labelling/region_rules.h"
#include "analysis/levels/binarise.h"
#include "threads/pool.h"

// The X connection, declared as Xlib declares it, so that the program's
// driver needs none of Xlib's macros.
// NOLINTNEXTLINE(bugprone-reserved-identifier): Xlib's own name
typedef struct _XDisplay Display;

namespace objcount {

constexpr const char* WINDOWS_MODULE_FILE = "objcount-windows.so";
constexpr const char* WINDOWS_MODULE_ENTRY = "objcount_windows_module";
// Raised whenever the table changes, so a stale module is refused.
constexpr int WINDOWS_MODULE_VERSION = 8;

constexpr int ESCAPE_KEY = 27;

// Work the windows hand to the run's threads: `run` queues `task` on
// `threads`, or runs it at once where there are none. With no `run`, the
// windows do the work themselves when they need it.
struct WorkAside {
  void* threads = nullptr;
  void (*run)(void* threads, Task&& task) = nullptr;
};

// A sample as its windows show it: its pictures, and what the analysis
// found, which the windows tell at the pointer. Everything stays valid
// until the windows close.
struct ShownSample {
  cv::Mat Orig_image;
  cv::Mat Result_image;
  // The labels of the kept regions, 0 elsewhere: 8, 16 or 32 bits.
  cv::Mat FinalLabel_image;
  const char* Image_name = "";
  // What counted as object: the red level in force, and the smallest area
  // counted is one more than min_area.
  ObjectLevel level;
  std::int64_t min_area = MIN_AREA;
  int region_count = 0;
  // Indexed by label, 1 .. region_count.
  const cv::Point* Gravity = nullptr;
  const std::int64_t* Area = nullptr;
  // The largest area counted, where there is one.
  std::optional<std::int64_t> max_area;
  // Under region rules: every region before the rules (32-bit), and what
  // became of each, indexed by its number there; empty otherwise. A pixel
  // of a line that parts touching objects holds SPLIT_LINE.
  cv::Mat Components_image;
  const RuleVerdict* verdicts = nullptr;
  std::size_t verdict_count = 0;
  // Where a pair too large for the screen is scaled.
  WorkAside aside;
};

struct WindowsModule {
  int version;
  // From then on a fatal failure of the window toolkit ends the process
  // with one line on standard error and status 1, not with an abort.
  void (*handle_toolkit_failures)();
  // Opens "Orig" and "Result" side by side, "Result" right of "Orig" and
  // level with it, the pair wholly inside the screen area windows may use.
  // Both show their picture pixel for pixel where the pair fits, else both
  // scaled down alike to the largest size that fits. While the pointer is
  // over either, both outline what it points at and a readout says what
  // that is. `display` is the connection the program holds.
  void (*show_windows)(const ShownSample& sample, Display* display);
  // Returns after a key press in either window, with the key's code as
  // the toolkit gives it (ESCAPE_KEY for Esc), or once either window has
  // been closed, with -1.
  int (*wait_for_key)();
  void (*close_windows)();
};

}  // namespace objcount

extern "C" const objcount::WindowsModule* objcount_windows_module();
