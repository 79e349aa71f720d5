#pragma once

#include <climits>
#include <cstdint>
#include <string>

namespace objcount {

// The most pixels a picture may have, whatever the library's settings: the
// analysis counts areas and places in 32 bits.
constexpr std::int64_t MOST_COUNTED_PIXELS = INT32_MAX;

// Empty when a picture of `width` × `rows` pixels is within the limits the
// image codec library sets on what it reads, its environment settings
// (OPENCV_IO_MAX_IMAGE_WIDTH, _HEIGHT, _PIXELS) included, so that a
// picture the program reads itself is one the library would have read;
// otherwise why not, in a few words; and within MOST_COUNTED_PIXELS. A
// setting is read as the library reads it: a whole number, with KB or MB
// (any case) for 2^10 or 2^20.
std::string why_beyond_codec_limits(std::int64_t width, std::int64_t rows);

}  // namespace objcount
