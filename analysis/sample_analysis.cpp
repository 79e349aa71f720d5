#include "analysis/sample_analysis.h"

#include <vector>

#include "analysis/binarise.h"
#include "analysis/result_image.h"
#include "analysis/strip_labelling.h"
#include "analysis/strip_passes.h"
#include "support/large_pages.h"

namespace objcount {

namespace {

// The threshold and the labelling; the first pixels of the regions when
// the labelling went by strips (the one pass finds them as it paints).
LabellingResult label(WorkingSet& ws, int strips,
                      std::vector<cv::Point>& first_pixels) {
  if (strips > 1) {
    return label_in_strips(ws.Orig_image, ws.FinalLabel_image, strips,
                           first_pixels);
  }
  threshold_red_plane(ws.Orig_image, ws.FinalLabel_image);
  return label_components(ws.FinalLabel_image);
}

}  // namespace

SampleResult analyse_sample(WorkingSet& ws, int strips) {
  const cv::Size size = ws.Orig_image.size();
  ws.FinalLabel_image.create(size, CV_8UC1);
  ws.Result_image.create(size, CV_8UC3);
  prefer_large_pages(ws.FinalLabel_image);
  prefer_large_pages(ws.Result_image);
  std::vector<cv::Point> first_pixels;
  const LabellingResult labelling = label(ws, strips, first_pixels);
  SampleResult result;
  result.outcome = labelling.outcome;
  if (result.outcome == LabellingOutcome::limit_reached) return result;
  result.region_count = labelling.region_count;
  SumsTable sums;
  if (strips > 1) {
    finish_in_strips(ws.FinalLabel_image, ws.Result_image, strips, first_pixels,
                     result.Gravity, sums);
  } else {
    draw_result_image(ws.FinalLabel_image, ws.Result_image);
    // measure_centroids, with the sums kept.
    add_label_sums(ws.FinalLabel_image, 0, ws.FinalLabel_image.rows, sums);
    centroids_from_sums(sums, result.region_count, result.Gravity);
  }
  for (int k = FIRST_LABEL; k <= result.region_count; ++k) {
    result.Area[k] = sums[k].area;
  }
  draw_centroid_marks(ws.Result_image, result.Gravity, result.region_count);
  return result;
}

}  // namespace objcount
