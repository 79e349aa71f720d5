#pragma once
// Red-plane threshold: the first stage of a sample.
//
//   threshold_red_plane   writes the label image's starting state
//   copy_red_plane        the red plane alone, with its histogram, for a
//                         level chosen from the picture itself
//   count_red             the histogram alone
//
// Red alone decides what is object. One pass per row reads the red channel
// of many pixels at once and writes 255 for object and 0 for background
// straight into the label image.

#include <array>
#include <cstdint>

#include <opencv2/core.hpp>

namespace objcount {

// Without options, red values from this one up count as object.
constexpr int RED_THRESHOLD = 40;

// The level in force for one picture: object where red is `level` or more,
// or, for dark objects, where red is below it.
struct RedLevel {
  int level = RED_THRESHOLD;  // 0 .. 255
  bool dark = false;
  // No pixel is object whatever its red: a picture of one red value, in
  // which a level chosen from the picture has nothing to separate.
  bool nothing = false;
};

// The threshold rule for one red value.
inline bool is_object_red(int red, const RedLevel& level) {
  if (level.nothing) return false;
  return (red >= level.level) != level.dark;
}

// The channel that carries red: blue, green, red order for three or four
// channels; a grey picture's only channel (with or without alpha) stands in
// for red.
constexpr int red_channel_for(int channels) { return channels >= 3 ? 2 : 0; }

// Sets FinalLabel_image (one 8-bit channel, the size of Orig_image) to 255
// where the red of Orig_image (8-bit, 1 to 4 channels) is object at `level`
// and to 0 elsewhere. A one-channel Orig_image may be FinalLabel_image
// itself: each pixel is read before it is written.
void threshold_red_plane(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                         const RedLevel& level = {});

// How many pixels have each red value.
using RedHistogram = std::array<std::uint32_t, 256>;

// Copies the red of Orig_image into `plane` (one 8-bit channel, its size)
// and adds each pixel's red to `histogram`, in the one pass that reads the
// picture: the threshold then reads the plane.
void copy_red_plane(const cv::Mat& Orig_image, cv::Mat& plane,
                    RedHistogram& histogram);

// Adds each pixel's red to `histogram`, writing nothing.
void count_red(const cv::Mat& Orig_image, RedHistogram& histogram);

}  // namespace objcount
