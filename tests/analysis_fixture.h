#pragma once
// Small helpers for building test pictures and running the analysis stages
// on them in the order the program runs them.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/binarise.h"
#include "analysis/centroids.h"
#include "analysis/labelling.h"
#include "analysis/result_image.h"
#include "test_pictures.h"

namespace objcount_test {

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
  objcount::FillQueue queue;
  a.outcome = objcount::label_components(a.FinalLabel_image, a.label, queue);
  if (a.outcome == objcount::LabellingOutcome::limit_reached) return a;
  a.Result_image.create(size, CV_8UC3);
  objcount::draw_result_image(a.FinalLabel_image, objcount::LABEL_NUMBER_COLOR,
                              a.Result_image, a.number);
  objcount::measure_centroids(a.FinalLabel_image, a.label, a.Gravity);
  objcount::draw_centroid_marks(a.Result_image, a.Gravity, a.label);
  return a;
}

}  // namespace objcount_test
