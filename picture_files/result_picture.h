#pragma once

#include <string>

#include <opencv2/core.hpp>

#include "support/new_file.h"

namespace objcount {

// How result pictures are written: BMP, PNG, or not at all.
enum class ResultFormat { bmp, png, none };

// ".bmp" or ".png": a result picture's extension (".bmp" where none is
// written, for the name the run keeps free all the same).
const char* result_extension(ResultFormat format);

// Writes the picture (three 8-bit channels) as a BMP or PNG file into a
// new file of `folder`, under no name yet (see new_file.h).
// Returns 0 once it is written whole, else the system's error number of
// what failed; nothing is left on disk then.
int write_result_picture(NewFile& file, const cv::Mat& Result_image,
                         ResultFormat format = ResultFormat::bmp,
                         const std::string& folder = ".");

}  // namespace objcount
