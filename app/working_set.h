#pragma once

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

namespace objcount {

// The images of one sample; all have the loaded picture's size.
struct WorkingSet {
  cv::Mat Orig_image;  // as read from the file
  cv::Mat R_image;
  cv::Mat Binary_image;
  cv::Mat FinalLabel_image;
  cv::Mat Center_Cal_image;
  cv::Mat Result_image;  // three channels
};

// A sample is read as stored: any depth, any channel count.
constexpr int SAMPLE_READ_FLAGS = cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR;

// Loads the sample as stored (any depth, any channel count). False when the
// file cannot be read as a picture, including when the reader throws.
bool load_sample(const char* Image_name, WorkingSet& working_set);

// True when the picture has 8-bit channels, which is what the stages read.
bool has_8bit_channels(const cv::Mat& Orig_image);

// Creates the working images after Orig_image, in a fixed order.
void create_working_images(WorkingSet& working_set);

// Releases all six images, Orig_image first.
void release_working_set(WorkingSet& working_set);

}  // namespace objcount
