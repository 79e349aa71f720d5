#pragma once
// A sample's pair of windows, where they can be shown: the picture beside
// its result until a key is pressed.
//
//   start_windows_early   where a display is named, the windows module
//                         loaded while the first samples are read
//   ask_for_windows       whether windows can be shown, found out once and,
//                         where they cannot, said once
//   show_and_wait         the sample's windows, and the key that ends them;
//                         with pictures named, Esc shows no more
//
// The windows stand until the SampleWindows that holds them goes, however
// the sample's writing ends, a throw included.

#include "analysis/sample_analysis.h"
#include "app/sample_preparation.h"
#include "display/windows_module.h"
#include "threads/pool.h"

namespace objcount {

// What the run knows of its windows.
struct RunWindows {
  bool asked = false;
  bool told_none = false;
  const WindowsModule* module = nullptr;  // none: pictures saved unshown
  // Esc was pressed: the rest are saved without windows.
  bool skipped = false;
};

struct SampleWindows {
  const WindowsModule* module = nullptr;  // none: not open

  SampleWindows() = default;
  SampleWindows(const SampleWindows&) = delete;
  SampleWindows& operator=(const SampleWindows&) = delete;
  ~SampleWindows();
  bool open() const { return module != nullptr; }
};

// What a sample's windows are shown with.
struct WindowsRequest {
  const ObjectRule& rule;
  ThreadPool* pool;  // for work the windows set aside
  // Pictures named on the command line, more of them after this one: Esc
  // then skips the windows of the rest.
  bool more_named = false;
};

void start_windows_early(RunWindows& windows);
const WindowsModule* ask_for_windows(RunWindows& windows);
void show_and_wait(RunWindows& run_windows, const PreparedSample& sample,
                   const WindowsRequest& request, SampleWindows& windows);

}  // namespace objcount
