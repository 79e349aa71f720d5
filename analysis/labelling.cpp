#include "analysis/labelling.h"

#include <opencv2/imgproc.hpp>

#include "analysis/image_conventions.h"

namespace objcount {

namespace {

constexpr int FOUR_CONNECTED = 4;

// Fills the region of equal values around `seed` with `value` and returns
// its area. With `value` equal to the region's own value the image stays as
// it is and the area is still counted.
int fill_region(cv::Mat& image, cv::Point seed, int value) {
  return cv::floodFill(image, seed, cv::Scalar::all(value), nullptr,
                       cv::Scalar::all(0), cv::Scalar::all(0), FOUR_CONNECTED);
}

}  // namespace

LabellingOutcome label_components(cv::Mat& FinalLabel_image,
                                  std::uint8_t& label) {
  label = FIRST_LABEL;
  for (int i = 0; i < FinalLabel_image.rows; ++i) {
    // Earlier fills may have changed this row, so each pixel is read when
    // the scan reaches it.
    const std::uint8_t* row = FinalLabel_image.ptr<std::uint8_t>(i);
    for (int j = 0; j < FinalLabel_image.cols; ++j) {
      if (row[j] != UNLABELLED_OBJECT) continue;
      const cv::Point seed(j, i);
      const int area = fill_region(FinalLabel_image, seed, label);
      if (area <= MIN_AREA) {
        fill_region(FinalLabel_image, seed, BACKGROUND);
      } else if (label == LABEL_LIMIT) {
        return LabellingOutcome::limit_reached;
      } else {
        ++label;
      }
    }
  }
  return LabellingOutcome::complete;
}

}  // namespace objcount
