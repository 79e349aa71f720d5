/*
 * Fetches the windows module's table of entry points once and keeps the answer, a null one
 * included, which leaves the program running without windows.
 */
#include <cstdio>
#include <string>

#include "display/display.h"
#include "support/module_file.h"

namespace objcount {

namespace {

const WindowsModule* open_windows_module() {
  std::string error;
  using Entry = const WindowsModule* (*)();
  const auto entry = reinterpret_cast<Entry>(
      module_entry(WINDOWS_MODULE_FILE, WINDOWS_MODULE_ENTRY, error));
  const WindowsModule* found = entry != nullptr ? entry() : nullptr;
  // Checked before an entry point is taken from the table, whose fields may differ between
  // versions.
  if (found != nullptr && found->version != WINDOWS_MODULE_VERSION) {
    error = "a module of another version";
    found = nullptr;
  }
  if (found == nullptr) {
    std::fprintf(stderr,
                 "objcount: the windows cannot be opened (%s); result "
                 "pictures are saved without being shown\n",
                 error.c_str());
  }
  return found;
}

}  // namespace

const WindowsModule* load_windows() {
  // Initialised on the first call only, so a failure is reported once and not retried.
  static const WindowsModule* const windows = open_windows_module();
  return windows;
}

}  // namespace objcount
