#include "app/sample_windows.h"

#include <cstdio>
#include <utility>

#include "display/display.h"

namespace objcount {

namespace {

// Finds out once whether windows can be shown: a display answers and the
// windows module loads.
void find_out_about_windows(RunWindows& windows) {
  if (windows.asked) return;
  windows.asked = true;
  const bool reachable = display_reachable();
  if (reachable) windows.module = load_windows();
  // A module that would not load has said so itself.
  windows.told_none = reachable;
  if (windows.module != nullptr) windows.module->handle_toolkit_failures();
}

void run_aside(void* threads, Task&& task) {
  run_in_pool(*static_cast<ThreadPool*>(threads), std::move(task));
}

// Opens the sample's windows, when there can be any.
void show_sample_windows(RunWindows& run_windows, const PreparedSample& sample,
                         const WindowsRequest& request,
                         SampleWindows& windows) {
  const WindowsModule* module = ask_for_windows(run_windows);
  if (module == nullptr) return;
  // Should the window toolkit abort the process, what the run has said so
  // far is out; the reports are whole files under their names already.
  std::fflush(nullptr);
  windows.module = module;
  ShownSample shown;
  shown.Orig_image = sample.ws->Orig_image;
  shown.Result_image = sample.ws->Result_image;
  shown.FinalLabel_image = sample.ws->FinalLabel_image;
  shown.Image_name = sample.names.Image_name.c_str();
  shown.level = sample.result.level;
  shown.min_area = request.rule.min_area;
  shown.region_count = sample.result.region_count;
  shown.Gravity = sample.result.Gravity.data();
  shown.Area = sample.result.Area.data();
  shown.max_area = request.rule.rules.max_area;
  shown.Components_image = sample.ws->Components_image;
  shown.verdicts = sample.result.verdicts.data();
  shown.verdict_count = sample.result.verdicts.size();
  shown.aside = {request.pool, run_aside};
  module->show_windows(shown, held_display());
}

}  // namespace

SampleWindows::~SampleWindows() {
  if (module == nullptr) return;
  try {
    module->close_windows();
  } catch (...) {
    // Already on the way out of the sample: nothing more to be done.
  }
}

// The toolkit itself starts with the first windows: should it fail, that
// must not come before a stop of the first sample.
void start_windows_early(RunWindows& windows) {
  if (display_named()) find_out_about_windows(windows);
}

const WindowsModule* ask_for_windows(RunWindows& windows) {
  find_out_about_windows(windows);
  if (windows.module == nullptr && !windows.told_none) {
    windows.told_none = true;
    std::fputs(
        "objcount: no display; result pictures are saved without being "
        "shown\n",
        stderr);
  }
  return windows.module;
}

void show_and_wait(RunWindows& run_windows, const PreparedSample& sample,
                   const WindowsRequest& request, SampleWindows& windows) {
  if (run_windows.skipped) return;
  show_sample_windows(run_windows, sample, request, windows);
  if (!windows.open()) return;
  if (windows.module->wait_for_key() == ESCAPE_KEY && request.more_named) {
    run_windows.skipped = true;
    std::fflush(stdout);
    std::fputs(
        "objcount: Esc: the rest of the pictures are counted and saved "
        "without being shown\n",
        stderr);
  }
}

}  // namespace objcount
