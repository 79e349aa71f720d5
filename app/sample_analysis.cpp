/*
 * Takes a loaded sample through binarising, labelling, drawing and measuring, with the
 * WorkingSet's images carrying the pixels from stage to stage, and sends its head and centroid
 * lines to the reports. Labelling has to succeed before the first report line goes out, so a
 * sample stopped at the limit leaves no half-written entry.
 */
#include "app/sample_analysis.h"

#include <cstdint>

#include "analysis/binarise.h"
#include "analysis/result_image.h"

namespace objcount {

namespace {

void write_centroids(WorkingSet& ws, std::uint8_t label, Reports& reports,
                     GravityTable& Gravity) {
  measure_centroids(ws.FinalLabel_image, label, Gravity);
  // label is an exclusive end: with label at 5 the last line written is for Gravity[4].
  for (int k = FIRST_LABEL; k < label; ++k) {
    write_centroid_line(reports, k, Gravity[k]);
  }
  write_block_end(reports);
  draw_centroid_marks(ws.Result_image, Gravity, label);
}

}  // namespace

LabellingOutcome analyse_and_report(WorkingSet& ws, const char* Image_name,
                                    const cv::Scalar& color, Reports& reports,
                                    AnalysisTables& tables) {
  create_working_images(ws);
  binarise_red_plane(ws.Orig_image, ws.R_image, ws.Binary_image,
                     ws.FinalLabel_image, ws.Center_Cal_image);
  std::uint8_t label = 0;
  if (label_components(ws.FinalLabel_image, label, tables.fill_queue) ==
      LabellingOutcome::limit_reached) {
    return LabellingOutcome::limit_reached;
  }
  std::uint8_t number = 0;
  draw_result_image(ws.FinalLabel_image, color, ws.Result_image, number);
  write_sample_head(reports, Image_name, number - 1);
  write_centroids(ws, label, reports, tables.Gravity);
  return LabellingOutcome::complete;
}

}  // namespace objcount
