#include "display/windows_module.h"

#include "display/windows/windows.h"

extern "C" const objcount::WindowsModule* objcount_windows_module() {
  static const objcount::WindowsModule module = {
      objcount::WINDOWS_MODULE_VERSION, objcount::handle_toolkit_failures,
      objcount::show_windows,           objcount::wait_for_key,
      objcount::close_windows,
  };
  return &module;
}
