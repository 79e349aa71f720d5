#include "app/sample_file.h"

namespace objcount {

bool load_sample(const char* Image_name, cv::Mat& Orig_image) {
  try {
    Orig_image = cv::imread(Image_name, SAMPLE_READ_FLAGS);
  } catch (const cv::Exception&) {
    // The reader throws, rather than returning nothing, for some headers it
    // refuses (a picture claiming more than 2^30 pixels, for one).
    Orig_image.release();
  }
  return !Orig_image.empty();
}

}  // namespace objcount
