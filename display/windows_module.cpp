/*
 * Hands out one static table; its initialisers are positional, so they must follow the order of
 * WindowsModule's fields.
 */
#include "display/windows_module.h"

extern "C" const objcount::WindowsModule* objcount_windows_module() {
  static const objcount::WindowsModule module = {
      objcount::WINDOWS_MODULE_VERSION,
      objcount::module_handle_toolkit_failures,
      objcount::module_show_windows,
      objcount::module_wait_for_key,
      objcount::module_close_windows,
  };
  return &module;
}
