#pragma once
// A result picture as PNG, in memory: white regions on black compress to
// a fraction of a per cent of the BMP, at the speed of zlib's run-length
// strategy with no filter.
//
//   encode_png   the picture's PNG file, or why not

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace objcount {

// `picture`: three 8-bit channels, blue, green, red. False, with `why`,
// where libpng refuses or memory runs short.
bool encode_png(const cv::Mat& picture, std::vector<unsigned char>& png,
                std::string& why);

}  // namespace objcount
