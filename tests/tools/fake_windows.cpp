// A windows module that shows nothing: it counts the pairs opened and
// closed in the test program that loads it, and a key is pressed at once.
// Built beside that program, where the program looks for the module.

#include "display/windows_module.h"

// Defined by the test program, which exports them.
extern "C" int objcount_test_windows_shown;
extern "C" int objcount_test_windows_closed;

namespace {

void handle_toolkit_failures() {}

void show_windows(const objcount::ShownSample&, Display*) {
  ++objcount_test_windows_shown;
}

int wait_for_key() { return ' '; }

void close_windows() { ++objcount_test_windows_closed; }

}  // namespace

extern "C" const objcount::WindowsModule* objcount_windows_module() {
  static const objcount::WindowsModule module = {
      objcount::WINDOWS_MODULE_VERSION, handle_toolkit_failures, show_windows,
      wait_for_key, close_windows};
  return &module;
}
