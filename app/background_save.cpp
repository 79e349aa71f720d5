#include "app/background_save.h"

#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <utility>

#include "report/result_picture.h"

namespace objcount {

namespace {

// The picture being written. The mutex also holds off the exit below
// while the run itself is waiting for the picture.
std::mutex saving_mutex;
std::future<bool> saving;
SampleNames saving_names;
WorkingSet saving_ws;

// A fatal failure of the window toolkit ends the process through
// quick_exit, and a broken display connection through exit, on any
// thread. The picture being written is finished first, so that no
// half-written file is left behind and nothing it uses is torn down
// under it; should it fail, the line says so.
void finish_before_exit() {
  const std::lock_guard<std::mutex> lock(saving_mutex);
  if (!saving.valid()) return;
  if (!saving.get()) {
    std::printf("%s: cannot be written\n", saving_names.Result_name);
    std::fflush(stdout);
  }
}

bool save_in(const char* Result_name, const WorkingSet* ws) {
  return save_result_image(Result_name, ws->Result_image);
}

}  // namespace

void start_saving(const SampleNames& names, WorkingSet&& ws) {
  // Registered after the state above was made, so run before it is
  // destroyed.
  static const bool exits_handled =
      std::at_quick_exit(finish_before_exit) == 0 &&
      std::atexit(finish_before_exit) == 0;
  (void)exits_handled;
  const std::lock_guard<std::mutex> lock(saving_mutex);
  saving_names = names;
  saving_ws = std::move(ws);
  // With no thread to be had, the picture is written when it is waited for.
  saving = std::async(std::launch::async | std::launch::deferred, save_in,
                      saving_names.Result_name, &saving_ws);
}

bool saving_pending() {
  const std::lock_guard<std::mutex> lock(saving_mutex);
  return saving.valid();
}

SavedPicture finish_saving() {
  const std::lock_guard<std::mutex> lock(saving_mutex);
  SavedPicture picture;
  if (!saving.valid()) return picture;
  picture.pending = true;
  picture.saved = saving.get();
  picture.names = saving_names;
  picture.ws = std::move(saving_ws);
  return picture;
}

}  // namespace objcount
