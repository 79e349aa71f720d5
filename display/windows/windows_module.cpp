#include "display/windows_module.h"

#include "display/windows/windows.h"

namespace {

// The module's one state. Never destroyed: the process may end through
// exit from inside the toolkit, which may still deliver events to the
// pair's input filter while it is torn down.
objcount::WindowsState& state() {
  static objcount::WindowsState* const shared = new objcount::WindowsState;
  return *shared;
}

void show_windows(const objcount::ShownSample& sample, Display* display) {
  objcount::show_windows(state(), sample, display);
}

int wait_for_key() { return objcount::wait_for_key(state()); }

void close_windows() { objcount::close_windows(state()); }

}  // namespace

extern "C" const objcount::WindowsModule* objcount_windows_module() {
  static const objcount::WindowsModule module = {
      objcount::WINDOWS_MODULE_VERSION,
      objcount::handle_toolkit_failures,
      show_windows,
      wait_for_key,
      close_windows,
  };
  return &module;
}
