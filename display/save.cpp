/*
 * Encodes a picture to disk in the format its name's extension selects.
 */
#include <opencv2/imgcodecs.hpp>

#include "display/display.h"

namespace objcount {

void save_result_image(const char* Result_name, const cv::Mat& Result_image) {
  cv::imwrite(Result_name, Result_image);
}

}  // namespace objcount
