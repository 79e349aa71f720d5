#pragma once

#include <opencv2/core.hpp>

namespace objcount {

// Red values from this one up count as object.
constexpr int RED_THRESHOLD = 40;

// The channel that carries red: blue, green, red order for three or four
// channels; a grey picture's only channel (with or without alpha) stands in
// for red.
constexpr int red_channel_for(int channels) { return channels >= 3 ? 2 : 0; }

int red_channel_of(const cv::Mat& Orig_image);

// Extracts the red plane into R_image, thresholds it into Binary_image (255
// object, 0 background), copies that into FinalLabel_image and clears
// Center_Cal_image. All four must already have the size of Orig_image, one
// 8-bit channel each.
void binarise_red_plane(const cv::Mat& Orig_image, cv::Mat& R_image,
                        cv::Mat& Binary_image, cv::Mat& FinalLabel_image,
                        cv::Mat& Center_Cal_image);

}  // namespace objcount
