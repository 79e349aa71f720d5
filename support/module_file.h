#pragma once

#include <string>

namespace objcount {

// The parts of objcount that need the heavy libraries (the windows, with Qt;
// the image codecs for pictures other than plain BMPs) are modules loaded
// only when a run needs them, so that a run without them starts in a
// fraction of the time. They sit beside the program in the build folder
// and in the library folder once installed.
//
// The path of the module file `name`, found from where the program itself
// is (never from the environment or the working directory); empty when it
// is in neither place.
std::string module_file(const char* name);

// Opens the module and returns the named entry point, or nullptr with the
// reason in `error`.
void* module_entry(const char* file_name, const char* entry,
                   std::string& error);

}  // namespace objcount
