#pragma once

#include <string>

#include <opencv2/core.hpp>

namespace objcount {

// Reads the sample as stored (any depth, any channel count) into
// Orig_image: plain BMPs directly, anything else through the codec
// library's reader. False when the file cannot be read as a picture,
// including when the reader throws.
bool load_sample(const char* Image_name, cv::Mat& Orig_image);

// Why Image_name could not be loaded, in a few words for the user: "no
// such file", "not a picture the reader understands", ...
std::string why_sample_not_loaded(const char* Image_name);

// True when the picture has 8-bit channels, which is what the analysis
// reads.
inline bool has_8bit_channels(const cv::Mat& Orig_image) {
  return Orig_image.depth() == CV_8U;
}

}  // namespace objcount
