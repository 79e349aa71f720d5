#pragma once
// Runs the program's own analysis of one sample on a test picture.

#include <opencv2/core.hpp>

#include "analysis/result_image.h"
#include "analysis/sample_analysis.h"
#include "analysis/working_set.h"
#include "test_pictures.h"

namespace objcount_test {

struct Analysis {
  objcount::SampleResult result;
  cv::Mat FinalLabel_image;
  cv::Mat Result_image;  // unpainted at the limit
};

// In so many strips; 0: as many as the program takes.
inline Analysis analyse(const cv::Mat& Orig_image, int strips = 0) {
  objcount::WorkingSet ws;
  ws.Orig_image = Orig_image;
  Analysis a;
  a.result = strips == 0 ? objcount::analyse_sample(ws)
                         : objcount::analyse_sample(ws, strips);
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
