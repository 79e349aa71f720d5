#pragma once
// JPEG, PNG and TIFF files, read by the program's own decoders through
// the decoders module (decoders_module.h), loaded the first time it is
// needed, on whichever thread needs it first.

#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "picture_files/picture_read.h"

namespace objcount {

// Whether the file starts as a JPEG, a PNG or a TIFF does.
bool for_own_decoders(const char* name);

// The picture, or why not; a module that cannot be loaded is a refusal
// that says so.
PictureRead read_with_own_decoders(const char* name, cv::Mat& picture,
                                   std::string& why);

// A result picture (three 8-bit channels) as a PNG file, or why not; a
// module that cannot be loaded is a refusal that says so.
bool encode_png_with_own_codecs(const cv::Mat& picture,
                                std::vector<unsigned char>& png,
                                std::string& why);

// Loads the module now, when a run knows it will need it: the address
// space it takes is then counted before the run sizes what it holds at
// once.
void load_own_decoders();

}  // namespace objcount
