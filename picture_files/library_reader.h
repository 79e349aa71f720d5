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

// Loads the module now, when a run knows it will need it: the address
// space it takes is then counted before the run sizes what it holds at
// once.
void load_library_reader();

// Why the module could not be loaded; empty when it loaded or was never
// needed.
std::string why_library_reader_missing();

}  // namespace objcount
