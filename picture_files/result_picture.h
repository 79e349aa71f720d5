#pragma once

#include <opencv2/core.hpp>

namespace objcount {

// Writes the picture (three 8-bit channels) as a BMP file, replacing any
// file of that name. Returns 0 once it is written, else the system's error
// number of what failed; no partial file is left then.
int save_result_image(const char* Result_name, const cv::Mat& Result_image);

}  // namespace objcount
