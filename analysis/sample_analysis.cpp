#include "analysis/sample_analysis.h"

#include <cstddef>
#include <optional>
#include <vector>

#include "analysis/binarise.h"
#include "analysis/otsu_level.h"
#include "analysis/result_image.h"
#include "analysis/strip_labelling.h"
#include "analysis/strip_passes.h"
#include "support/large_pages.h"

namespace objcount {

namespace {

// The red plane of Orig_image in `plane`, with its histogram, strip by
// strip side by side.
RedHistogram copy_red_plane_in_strips(const cv::Mat& Orig_image, cv::Mat& plane,
                                      int strips) {
  std::vector<RedHistogram> histograms(static_cast<std::size_t>(strips),
                                       RedHistogram{});
  for_each_strip(Orig_image.rows, strips, [&](int s, StripRows r) {
    cv::Mat strip_plane = plane.rowRange(r.top, r.bottom);
    copy_red_plane(Orig_image.rowRange(r.top, r.bottom), strip_plane,
                   histograms[static_cast<std::size_t>(s)]);
  });
  RedHistogram histogram{};
  for (const RedHistogram& part : histograms) {
    for (std::size_t v = 0; v < histogram.size(); ++v) histogram[v] += part[v];
  }
  return histogram;
}

std::optional<int> level_of(const RedLevel& level) {
  if (level.nothing) return std::nullopt;
  return level.level;
}

// The threshold and the labelling; the first pixels of the regions when
// the labelling went by strips (the one pass finds them as it paints).
// Under Otsu's method the pass that reads the picture leaves its red plane
// in the label image, and the threshold reads that.
LabellingResult label(WorkingSet& ws, int strips, const ObjectRule& rule,
                      SampleResult& result,
                      std::vector<cv::Point>& first_pixels) {
  const cv::Mat* source = &ws.Orig_image;
  result.level = rule.red;
  if (rule.otsu) {
    result.level = otsu_level(
        copy_red_plane_in_strips(ws.Orig_image, ws.FinalLabel_image, strips),
        rule.red.dark);
    result.otsu_level = level_of(result.level);
    source = &ws.FinalLabel_image;
  }
  if (strips > 1) {
    return label_in_strips(*source, ws.FinalLabel_image, strips, result.level,
                           rule.min_area, first_pixels);
  }
  threshold_red_plane(*source, ws.FinalLabel_image, result.level);
  return label_components(ws.FinalLabel_image, rule.min_area);
}

// Where a region covers more than half the picture, Otsu's level for it,
// found while the original is still whole: the result is painted over it.
void find_otsu_level_if_background_counted(const WorkingSet& ws,
                                           std::int64_t largest_area,
                                           SampleResult& result) {
  if (result.otsu_level || !covers_over_half(largest_area, ws.Orig_image)) {
    return;
  }
  RedHistogram histogram{};
  count_red(ws.Orig_image, histogram);
  result.otsu_level = level_of(otsu_level(histogram, false));
}

}  // namespace

SampleResult analyse_sample(WorkingSet& ws, int strips,
                            const ObjectRule& rule) {
  const cv::Size size = ws.Orig_image.size();
  ws.FinalLabel_image.create(size, CV_8UC1);
  ws.Result_image.create(size, CV_8UC3);
  prefer_large_pages(ws.FinalLabel_image);
  prefer_large_pages(ws.Result_image);
  std::vector<cv::Point> first_pixels;
  SampleResult result;
  const LabellingResult labelling =
      label(ws, strips, rule, result, first_pixels);
  result.outcome = labelling.outcome;
  if (result.outcome == LabellingOutcome::limit_reached) return result;
  result.region_count = labelling.region_count;
  find_otsu_level_if_background_counted(ws, labelling.largest_area, result);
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
