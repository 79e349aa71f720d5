#include "app/background_save.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "app/worker.h"
#include "report/result_picture.h"

namespace objcount {

namespace {

// The picture being written. The mutex also holds off the exit below
// while the run itself is waiting for the picture.
std::mutex saving_mutex;
bool saving = false;
Worker saving_worker;
bool saved = false;  // set by the worker
SampleNames saving_names;
WorkingSet saving_ws;

void* save_on_worker(void*) {
  saved = save_result_image(saving_names.Result_name, saving_ws.Result_image);
  return nullptr;
}

// Called with the mutex held.
bool wait_for_picture() {
  join_worker(saving_worker);
  saving = false;
  return saved;
}

// A fatal failure of the window toolkit ends the process through
// quick_exit, and a broken display connection through exit, on any
// thread. The picture being written is finished first, so that no
// half-written file is left behind and nothing it uses is torn down
// under it; should it fail, the line says so.
void finish_before_exit() {
  const std::lock_guard<std::mutex> lock(saving_mutex);
  if (saving && !wait_for_picture()) {
    std::printf("%s: cannot be written\n", saving_names.Result_name);
    std::fflush(stdout);
  }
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
  saving = true;
  if (!start_worker(saving_worker, save_on_worker, nullptr)) {
    // No thread to be had: written here and now.
    save_on_worker(nullptr);
  }
}

bool saving_pending() {
  const std::lock_guard<std::mutex> lock(saving_mutex);
  return saving;
}

SavedPicture finish_saving() {
  const std::lock_guard<std::mutex> lock(saving_mutex);
  SavedPicture picture;
  if (!saving) return picture;
  picture.pending = true;
  picture.saved = wait_for_picture();
  picture.names = saving_names;
  picture.ws = std::move(saving_ws);
  return picture;
}

}  // namespace objcount
