#pragma once
// What the program itself knows of the display: whether there is one, the
// connection it holds to it, and the windows module, which holds the
// windows and links the window toolkit.

#include "display/windows_module.h"

namespace objcount {

// True when DISPLAY names a display, whether or not it answers.
bool display_named();

// True when a display server answers. The window toolkit aborts the whole
// process when it has none, so this is asked before the first window. The
// connection stays open for the run.
bool display_reachable();

// The connection display_reachable opened, or nullptr.
Display* held_display();

// Loads the windows module once; nullptr, with a line on standard error,
// when it cannot be loaded.
const WindowsModule* load_windows();

}  // namespace objcount
