#include "analysis/sample_analysis.h"

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

#include "analysis/common/map_memory.h"
#include "analysis/labelling/hole_filling.h"
#include "analysis/labelling/strip_labelling.h"
#include "analysis/levels/binarise.h"
#include "analysis/levels/otsu_level.h"
#include "analysis/parting/split_regions.h"
#include "analysis/result/overlay.h"
#include "analysis/result/result_image.h"
#include "analysis/result/strip_passes.h"
#include "analysis/result/wide_labels.h"
#include "support/large_pages.h"

namespace objcount {

namespace {

// The values of Orig_image in `plane`, with their histogram, strip by
// strip side by side.
ValueHistogram copy_value_plane_in_strips(const cv::Mat& Orig_image,
                                          const PixelValue& value,
                                          cv::Mat& plane, int strips) {
  std::vector<ValueHistogram> histograms(static_cast<std::size_t>(strips));
  for_each_strip(Orig_image.rows, strips, [&](int s, StripRows r) {
    cv::Mat strip_plane = plane.rowRange(r.top, r.bottom);
    copy_value_plane(Orig_image.rowRange(r.top, r.bottom), value, strip_plane,
                     histograms[static_cast<std::size_t>(s)]);
  });
  return sum_of(histograms);
}

std::optional<int> level_of(const ObjectLevel& level) {
  if (level.nothing) return std::nullopt;
  return level.level;
}

// What the labelling leaves for the passes after it.
struct Labelled {
  LabellingResult labelling;
  // The first pixel of each region, where the labelling found them: by
  // strips, or by rules. The one pass over the whole picture leaves them
  // to the scan that paints the result.
  std::vector<cv::Point> first_pixels;
  bool one_pass = false;
};

// The regions labelled by the rules beyond the smallest area, from
// `source` read at `level`.
Labelled label_by_rules_of(WorkingSet& ws, const cv::Mat& source,
                           const ObjectLevel& level, int strips,
                           const ObjectRule& rule, bool keep_components,
                           SampleResult& result) {
  RuleLabelling by_rules =
      label_by_rules(source, ws.FinalLabel_image, ws.Components_image, strips,
                     level, rule.min_area, rule.rules, keep_components);
  result.verdicts = std::move(by_rules.verdicts);
  Labelled labelled;
  labelled.labelling = {by_rules.outcome, by_rules.region_count,
                        by_rules.largest_area};
  labelled.first_pixels = std::move(by_rules.first_pixels);
  return labelled;
}

// The object pixels in `mask`, 255, with holes filled and touching
// objects parted where the rules ask, for the labelling to read.
void threshold_rules_mask(const cv::Mat& source, cv::Mat& mask,
                          const ObjectLevel& level, int strips,
                          const ObjectRule& rule) {
  if (rule.rules.fill_holes) {
    threshold_filled(source, mask, strips, level);
  } else {
    threshold_in_strips(source, mask, level, strips);
  }
  if (rule.rules.split) {
    cv::Mat parting_memory = split_regions(mask, rule.min_area, strips);
    keep_map_memory(parting_memory);
  }
}

// The level in force, and what the threshold reads: the picture, or,
// where a method finds the level, the values the pass that reads the
// picture for its histogram leaves in the label image (16-bit values do
// not fit there: the threshold reads such a picture again).
const cv::Mat* find_level(WorkingSet& ws, int strips, const ObjectRule& rule,
                          SampleResult& result) {
  if (!finds_level(rule.level)) {
    result.level = level_for(rule.level);
    return &ws.Orig_image;
  }
  const bool wide = ws.Orig_image.depth() == CV_16U;
  result.level = level_for(
      rule.level,
      wide ? count_values_in_strips(ws.Orig_image, rule.level.value, strips)
           : copy_value_plane_in_strips(ws.Orig_image, rule.level.value,
                                        ws.FinalLabel_image, strips));
  if (rule.level.method == LevelMethod::otsu) {
    result.otsu_level = level_of(result.level);
  }
  return wide ? &ws.Orig_image : &ws.FinalLabel_image;
}

// The threshold and the labelling.
Labelled label(WorkingSet& ws, int strips, const ObjectRule& rule,
               bool keep_components, SampleResult& result) {
  const cv::Mat* source = find_level(ws, strips, rule, result);
  const ObjectLevel read_at =
      source == &ws.Orig_image ? result.level : level_over_values(result.level);
  const RegionRules& rules = rule.rules;
  // The regions before the rules are kept for the windows and an overlay.
  if (relabels(rules) && keep_components) {
    return label_by_rules_of(ws, *source, read_at, strips, rule,
                             keep_components, result);
  }
  Labelled labelled;
  ObjectLevel level = read_at;
  if (rules.fill_holes || rules.split) {
    threshold_rules_mask(*source, ws.FinalLabel_image, read_at, strips, rule);
    source = &ws.FinalLabel_image;
    level = level_over_values(ObjectLevel{});
  }
  // Without a limit, and under the rules, the strips (one or more) label
  // a picture of any number of regions at once, and leave out what the
  // rules leave out.
  if (strips > 1 || rules.no_limit || relabels(rules)) {
    labelled.labelling = label_in_strips(
        *source, ws.FinalLabel_image, strips, level, rule.min_area,
        labelled.first_pixels,
        StripRules{!rules.no_limit, rules.max_area, rules.exclude_edges});
  } else {
    threshold_picture(*source, ws.FinalLabel_image, read_at);
    labelled.labelling = label_components(ws.FinalLabel_image, rule.min_area);
    labelled.one_pass = true;
  }
  return labelled;
}

// Where a region covers more than half the picture, Otsu's level for it,
// found while the original is still whole: the result is painted over it.
// Where that level is red's in force already, or red has one value, green
// and blue are tried too.
void find_otsu_level_if_background_counted(const WorkingSet& ws, int strips,
                                           const LevelRule& rule,
                                           std::int64_t largest_area,
                                           SampleResult& result) {
  if (is_range(rule.value) || !covers_over_half(largest_area, ws.Orig_image)) {
    return;
  }
  if (!result.otsu_level) {
    result.otsu_level = level_of(otsu_level(
        count_values_in_strips(ws.Orig_image, result.level.value, strips),
        false));
  }
  const bool red_cannot_part =
      rule.method == LevelMethod::otsu || !result.otsu_level;
  if (rule.value.channel == Channel::red && red_cannot_part) {
    result.separating_channel =
        channel_separating(ws.Orig_image, rule.dark, strips);
  }
}

void take_sums(const LabelSums* sums, SampleResult& result) {
  const auto entries = static_cast<std::size_t>(result.region_count) + 1;
  result.Gravity.assign(entries, cv::Point());
  centroids_from_sums(sums, result.region_count, result.Gravity.data());
  result.Area.assign(entries, 0);
  for (std::size_t k = FIRST_LABEL; k < entries; ++k) {
    result.Area[k] = sums[k].area;
  }
}

// The result picture painted, and the centroids and areas taken; the
// measures too where the rule asks for them, before the result is painted
// over the picture they are taken from. Without `paint` (an overlay comes
// after), nothing is painted.
void finish(WorkingSet& ws, int strips, const Labelled& labelled, bool measure,
            bool paint, SampleResult& result) {
  const bool gathered_while_painting =
      measure && ws.FinalLabel_image.depth() == CV_8U && !labelled.one_pass &&
      ws.Orig_image.depth() == CV_8U;
  if (measure && !gathered_while_painting) {
    result.measures =
        measure_regions(ws.FinalLabel_image, ws.Orig_image, result.level.value,
                        result.region_count, strips);
  }
  if (ws.FinalLabel_image.depth() != CV_8U) {
    std::vector<LabelSums> sums;
    finish_wide(ws.FinalLabel_image, ws.Result_image, strips,
                labelled.first_pixels, sums, paint);
    take_sums(sums.data(), result);
    return;
  }
  SumsTable sums;
  if (labelled.one_pass) {
    if (paint) draw_result_image(ws.FinalLabel_image, ws.Result_image);
    add_label_sums(ws.FinalLabel_image, 0, ws.FinalLabel_image.rows, sums);
  } else {
    std::vector<GatherTable> tables;
    Gathering gathering{ws.Orig_image, result.level.value, tables};
    finish_in_strips(ws.FinalLabel_image, ws.Result_image, strips,
                     labelled.first_pixels, sums,
                     gathered_while_painting ? &gathering : nullptr, paint);
    if (gathered_while_painting) {
      result.measures =
          measures_from(tables, ws.FinalLabel_image, result.region_count);
    }
  }
  take_sums(sums, result);
}

// The result drawn over the picture as loaded, with the regions the rules
// left out.
void draw_result_over(WorkingSet& ws, int strips, const SampleResult& result) {
  std::vector<std::uint8_t> left_out(result.verdicts.size(), 0);
  for (std::size_t c = 0; c < result.verdicts.size(); ++c) {
    left_out[c] = result.verdicts[c].verdict != Verdict::counted ? 1 : 0;
  }
  const OverlayRegions regions{ws.FinalLabel_image, result.region_count,
                               result.Gravity.data(), &ws.Components_image,
                               &left_out};
  draw_overlay(ws.Orig_image, regions, strips, ws.Result_image);
}

// What is drawn after the regions: their centroid marks and numbers, or
// the whole overlay.
void draw_marks(WorkingSet& ws, int strips, const ObjectRule& rule,
                const SampleResult& result) {
  if (rule.overlay) {
    draw_result_over(ws, strips, result);
  } else {
    draw_centroid_marks(ws.Result_image, result.Gravity.data(),
                        result.region_count);
  }
}

}  // namespace

SampleResult analyse_sample(WorkingSet& ws, int strips, const ObjectRule& rule,
                            bool keep_components) {
  const cv::Size size = ws.Orig_image.size();
  strips = strips_over(size.height, strips);
  refit_label_image(ws.FinalLabel_image, size, CV_8UC1);
  ws.Result_image.create(size, CV_8UC3);
  prefer_large_pages(ws.Result_image);
  ws.Components_image.release();
  SampleResult result;
  throw_if_abandoned();
  // The regions the rules left out are outlined over the picture too.
  const Labelled labelled = label(
      ws, strips, rule, keep_components || (rule.overlay && rule.draw), result);
  result.outcome = labelled.labelling.outcome;
  if (result.outcome == LabellingOutcome::limit_reached) return result;
  result.region_count = labelled.labelling.region_count;
  find_otsu_level_if_background_counted(
      ws, strips, rule.level, labelled.labelling.largest_area, result);
  throw_if_abandoned();
  // An overlay is drawn over the picture itself, which nothing is painted
  // over first.
  finish(ws, strips, labelled, rule.measure, rule.draw && !rule.overlay,
         result);
  if (rule.draw) draw_marks(ws, strips, rule, result);
  throw_if_abandoned();
  return result;
}

}  // namespace objcount
