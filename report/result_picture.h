#pragma once

#include <opencv2/core.hpp>

namespace objcount {

// Writes the picture, replacing any file of that name; the format follows
// from the name's extension. False when it could not be written.
bool save_result_image(const char* Result_name, const cv::Mat& Result_image);

}  // namespace objcount
