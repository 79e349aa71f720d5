#pragma once
// Runs the program's own analysis of one sample on a test picture.

#include <opencv2/core.hpp>

#include "analysis/common/strips.h"
#include "analysis/common/working_set.h"
#include "analysis/result/result_image.h"
#include "analysis/sample_analysis.h"
#include "test_pictures.h"

namespace objcount_test {

struct Analysis {
  objcount::SampleResult result;
  cv::Mat FinalLabel_image;
  cv::Mat Result_image;  // unpainted at the limit
};

// The strips a picture is cut into for the library's threads.
inline int strips_for_library_threads(const cv::Mat& Orig_image) {
  return objcount::strips_for(Orig_image.size(), cv::getNumThreads());
}

// Where the result picture is painted.
enum class Painted { apart, over_a_copy_of_the_original };

// In so many strips; 0: as many as serve the library's threads.
inline Analysis analyse(const cv::Mat& Orig_image, int strips = 0,
                        Painted painted = Painted::apart,
                        const objcount::ObjectRule& rule = {}) {
  objcount::WorkingSet ws;
  ws.Orig_image = Orig_image;
  if (painted == Painted::over_a_copy_of_the_original) {
    ws.Orig_image = Orig_image.clone();
    objcount::paint_result_over_original(ws);
  }
  Analysis a;
  a.result = objcount::analyse_sample(
      ws, strips == 0 ? strips_for_library_threads(Orig_image) : strips, rule);
  a.FinalLabel_image = ws.FinalLabel_image;
  a.Result_image = ws.Result_image;
  return a;
}

// The number of labels the result picture's pass meets in a label image,
// painted into a picture of its own.
inline int labels_drawn(const cv::Mat& FinalLabel_image) {
  cv::Mat result(FinalLabel_image.size(), CV_8UC3);
  return objcount::draw_result_image(FinalLabel_image, result);
}

}  // namespace objcount_test
