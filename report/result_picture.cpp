#include "report/result_picture.h"

#include <opencv2/imgcodecs.hpp>

namespace objcount {

bool save_result_image(const char* Result_name, const cv::Mat& Result_image) {
  try {
    return cv::imwrite(Result_name, Result_image);
  } catch (const cv::Exception&) {
    // The writer throws, rather than returning false, for some failures.
    return false;
  }
}

}  // namespace objcount
