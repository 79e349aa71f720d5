/*
 * Loads a sample's picture and creates or releases the images that go with it. An empty Orig_image
 * is the mark of a failed load, and the working images take their size from it, so loading has to
 * come first.
 */
#include "app/working_set.h"

#include <opencv2/imgcodecs.hpp>

namespace objcount {

bool load_sample(const char* Image_name, WorkingSet& working_set) {
  try {
    working_set.Orig_image = cv::imread(Image_name, SAMPLE_READ_FLAGS);
  } catch (const cv::Exception&) {
    // The reader throws, rather than returning nothing, for some headers it
    // refuses (a picture claiming more than 2^30 pixels, for one).
    working_set.Orig_image.release();
  }
  return !working_set.Orig_image.empty();
}

bool has_8bit_channels(const cv::Mat& Orig_image) {
  return Orig_image.depth() == CV_8U;
}

void create_working_images(WorkingSet& working_set) {
  const cv::Size size = working_set.Orig_image.size();
  // create keeps the present memory when size and type already match, so a sample of the same size
  // reuses it. The pixels are not cleared and may be the previous sample's.
  working_set.R_image.create(size, CV_8UC1);
  working_set.Binary_image.create(size, CV_8UC1);
  working_set.FinalLabel_image.create(size, CV_8UC1);
  working_set.Center_Cal_image.create(size, CV_8UC1);
  working_set.Result_image.create(size, CV_8UC3);
}

void release_working_set(WorkingSet& working_set) {
  working_set.Orig_image.release();
  working_set.R_image.release();
  working_set.Binary_image.release();
  working_set.FinalLabel_image.release();
  working_set.Center_Cal_image.release();
  working_set.Result_image.release();
}

}  // namespace objcount
