#include "analysis/sample_analysis.h"

#include "analysis/binarise.h"
#include "analysis/result_image.h"
#include "support/large_pages.h"

namespace objcount {

SampleResult analyse_sample(WorkingSet& ws) {
  const cv::Size size = ws.Orig_image.size();
  ws.FinalLabel_image.create(size, CV_8UC1);
  ws.Result_image.create(size, CV_8UC3);
  prefer_large_pages(ws.FinalLabel_image);
  prefer_large_pages(ws.Result_image);
  threshold_red_plane(ws.Orig_image, ws.FinalLabel_image);
  SampleResult result;
  const LabellingResult labelling = label_components(ws.FinalLabel_image);
  result.outcome = labelling.outcome;
  if (result.outcome == LabellingOutcome::limit_reached) return result;
  result.region_count = labelling.region_count;
  draw_result_image(ws.FinalLabel_image, ws.Result_image);
  measure_centroids(ws.FinalLabel_image, result.region_count, result.Gravity);
  draw_centroid_marks(ws.Result_image, result.Gravity, result.region_count);
  return result;
}

}  // namespace objcount
