#pragma once

#include <opencv2/core.hpp>

#include "support/new_file.h"

namespace objcount {

// Writes the picture (three 8-bit channels) as a BMP file into a new file
// of the working folder, under no name yet (see new_file.h). Returns 0
// once it is written whole, else the system's error number of what
// failed; nothing is left on disk then.
int write_result_picture(NewFile& file, const cv::Mat& Result_image);

}  // namespace objcount
