#pragma once
// Red-plane threshold: the first stage of a sample.
//
//   threshold_red_plane   writes the label image's starting state
//
// Red alone decides what is object. One pass per row reads the red channel
// of many pixels at once and writes 255 for object and 0 for background
// straight into the label image.

#include <opencv2/core.hpp>

namespace objcount {

// Red values from this one up count as object.
constexpr int RED_THRESHOLD = 40;

// The threshold rule, for one red value or for a vector of them alike: a
// red value of RED_THRESHOLD or more is object. `threshold` holds
// RED_THRESHOLD in the type of `red`.
template <typename Red>
auto is_object_red(const Red& red, const Red& threshold) {
  return red >= threshold;
}

// The channel that carries red: blue, green, red order for three or four
// channels; a grey picture's only channel (with or without alpha) stands in
// for red.
constexpr int red_channel_for(int channels) { return channels >= 3 ? 2 : 0; }

// Sets FinalLabel_image (one 8-bit channel, the size of Orig_image) to 255
// where the red of Orig_image (8-bit, 1 to 4 channels) is object and to 0
// elsewhere.
void threshold_red_plane(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image);

}  // namespace objcount
