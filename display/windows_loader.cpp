#include <cstdio>
#include <string>

#include "display/display.h"
#include "display/module_file.h"
#include "display/windows_module.h"
#include "display/x_desktop.h"

namespace objcount {

namespace {

const WindowsModule* windows = nullptr;

}  // namespace

bool load_windows() {
  if (windows != nullptr) return true;
  std::string error;
  using Entry = const WindowsModule* (*)();
  const auto entry = reinterpret_cast<Entry>(
      module_entry(WINDOWS_MODULE_FILE, WINDOWS_MODULE_ENTRY, error));
  const WindowsModule* found = entry != nullptr ? entry() : nullptr;
  if (found != nullptr && found->version != WINDOWS_MODULE_VERSION) {
    error = "a module of another version";
    found = nullptr;
  }
  if (found == nullptr) {
    std::fprintf(stderr,
                 "objcount: the windows cannot be opened (%s); result "
                 "pictures are saved without being shown\n",
                 error.c_str());
    return false;
  }
  windows = found;
  return true;
}

void handle_toolkit_failures() { windows->handle_toolkit_failures(); }

void show_windows(const cv::Mat& Orig_image, const cv::Mat& Result_image) {
  windows->show_windows(Orig_image, Result_image, held_display());
}

void wait_for_key() { windows->wait_for_key(); }

void close_windows() { windows->close_windows(); }

}  // namespace objcount
