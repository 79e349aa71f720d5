#pragma once
// The codec library's reader, through the reader module, for pictures that
// are not plain BMPs. The module is loaded the first time it is needed, on
// whichever thread needs it first.

#include <string>

#include <opencv2/core.hpp>

namespace objcount {

// Reads the picture as stored into `picture`. False, with `picture` empty,
// when it cannot be read or the module cannot be loaded.
bool read_with_library(const char* name, cv::Mat& picture);

// Loads the module now, when a run knows it will need it for the picture
// named: the address space it takes is then counted before the run sizes
// what it holds at once. Should the library's start-up code fail past
// recovery (memory running short), the run stops there, in order, as for
// a picture that cannot be read.
void load_library_reader(const char* name);

// Why the module could not be loaded; empty when it loaded or was never
// needed.
std::string why_library_reader_missing();

}  // namespace objcount
