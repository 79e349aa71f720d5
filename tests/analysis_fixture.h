#pragma once
// Small helpers for building test pictures and running the analysis stages
// on them in the order the program runs them.

#include <cstdint>
#include <opencv2/core.hpp>
#include <vector>

#include "analysis/binarise.h"
#include "analysis/centroids.h"
#include "analysis/labelling.h"
#include "analysis/result_image.h"

namespace objcount_test {

// A black three-channel picture.
inline cv::Mat black_picture(int rows, int cols) {
  return cv::Mat(rows, cols, CV_8UC3, cv::Scalar::all(0));
}

// Paints the rectangle in pure red, which counts as object.
inline void paint_object(cv::Mat& picture, cv::Rect box) {
  picture(box).setTo(cv::Scalar(0, 0, 255));
}

struct Analysis {
  objcount::LabellingOutcome outcome = objcount::LabellingOutcome::complete;
  std::uint8_t label = 0;
  std::uint8_t number = 0;
  cv::Mat FinalLabel_image;
  cv::Mat Result_image;
  objcount::GravityTable Gravity{};
};

// Stages 2.1 to 2.4 and the marks, on freshly created working images. The
// result picture and the centres are left empty at the limit.
inline Analysis analyse(const cv::Mat& Orig_image) {
  Analysis a;
  const cv::Size size = Orig_image.size();
  cv::Mat R_image(size, CV_8UC1), Binary_image(size, CV_8UC1);
  cv::Mat Center_Cal_image(size, CV_8UC1);
  a.FinalLabel_image.create(size, CV_8UC1);
  objcount::binarise_red_plane(Orig_image, R_image, Binary_image,
                               a.FinalLabel_image, Center_Cal_image);
  a.outcome = objcount::label_components(a.FinalLabel_image, a.label);
  if (a.outcome == objcount::LabellingOutcome::limit_reached) return a;
  a.Result_image.create(size, CV_8UC3);
  objcount::draw_result_image(a.FinalLabel_image, objcount::LABEL_NUMBER_COLOR,
                              a.Result_image, a.number);
  objcount::measure_centroids(a.FinalLabel_image, Center_Cal_image, a.label,
                              a.Gravity);
  objcount::draw_centroid_marks(a.Result_image, a.Gravity, a.label);
  return a;
}

// Pictures of `count` separate 8 x 8 red squares (64 pixels each) in a grid.
inline cv::Mat grid_of_squares(int count) {
  constexpr int PER_ROW = 20;
  constexpr int STEP = 10;
  const int rows = (count + PER_ROW - 1) / PER_ROW;
  cv::Mat picture = black_picture(rows * STEP, PER_ROW * STEP);
  for (int s = 0; s < count; ++s) {
    paint_object(picture, {(s % PER_ROW) * STEP, (s / PER_ROW) * STEP, 8, 8});
  }
  return picture;
}

}  // namespace objcount_test
