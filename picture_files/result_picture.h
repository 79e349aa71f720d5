#pragma once

#include <opencv2/core.hpp>

namespace objcount {

// Writes the picture (three 8-bit channels) as a BMP file, replacing any
// file of that name. False when it could not be written; no partial file
// is left then.
bool save_result_image(const char* Result_name, const cv::Mat& Result_image);

}  // namespace objcount
