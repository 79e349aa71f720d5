#pragma once
// The analysis of one sample, from the loaded picture to the finished
// result picture.
//
//   analyse_sample   threshold, labelling, result picture, centroids and
//                    their marks, in that order; returns what was found
//
// A large picture is analysed in horizontal strips side by side, on the
// threads of the library's parallel loop; the result is the same pixel for
// pixel and number for number whatever the number of strips.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

#include "analysis/common/working_set.h"
#include "analysis/labelling/labelling.h"
#include "analysis/labelling/other_channels.h"
#include "analysis/labelling/region_rules.h"
#include "analysis/levels/binarise.h"
#include "analysis/levels/level_rule.h"
#include "analysis/measures/centroids.h"
#include "analysis/measures/region_measures.h"
#include "analysis/parting/split_regions.h"

namespace objcount {

// What counts as an object, as the command line sets it.
struct ObjectRule {
  // The level, given or found in each picture by a method.
  LevelRule level;
  // Regions of this many pixels or fewer are erased.
  std::int64_t min_area = MIN_AREA;
  // The rules that leave further regions out, and the limit lifted; see
  // region_rules.h for the order they are applied in.
  RegionRules rules;
  // Each counted region measured for the table (region_measures.h).
  bool measure = false;
  // The result drawn over the loaded picture (overlay.h).
  bool overlay = false;
  // The result picture drawn at all: a run that neither saves nor shows
  // it leaves it undrawn.
  bool draw = true;
};

// What the analysis takes per pixel under `rule` beyond the images of a
// working set: for the hint at other channels, their labels; under region
// rules (whose tables are larger than those labels), the regions before
// them (32 bits), the library's tables of them, which a speckled picture
// fills with a region every other pixel, the frame the hole filling
// floods, and a label image of up to 32 bits where there is no limit; and
// where touching objects are parted, the regions before it and the maps
// of the regions parted at once, whose boxes may each span the picture
// (split_regions.h).
// Without a limit, each region counted holds its centre, area and number,
// and its measures for the table: as many as a picture of regions just
// over the smallest area holds, and no more than one every other pixel.
// (Measured beyond the working set on a checkerboard of single pixels: 46
// bytes a pixel under --no-limit --min-area 0, 161 with the table too.)
inline std::uint64_t more_bytes_per_pixel(const ObjectRule& rule) {
  if (!relabels(rule.rules) && !rule.rules.no_limit) {
    // Where red takes the background for an object, green and blue are
    // labelled in a picture of their own for the hint.
    const bool hints_at_channels =
        rule.level.value.channel == Channel::red && !is_range(rule.level.value);
    return hints_at_channels ? 1 : 0;
  }
  constexpr std::uint64_t REGIONS_BEFORE_RULES = 4;
  constexpr std::uint64_t TABLES_OF_REGIONS = 36;
  constexpr std::uint64_t COUNTED_REGION_BYTES = 64;
  constexpr std::uint64_t MEASURED_REGION_BYTES = 240;
  std::uint64_t counted = 0;
  if (rule.rules.no_limit) {
    const std::uint64_t region_bytes =
        COUNTED_REGION_BYTES + (rule.measure ? MEASURED_REGION_BYTES : 0U);
    const auto pixels_a_region = static_cast<std::uint64_t>(
        std::max<std::int64_t>(2, rule.min_area + 1));
    counted = (region_bytes + pixels_a_region - 1) / pixels_a_region;
  }
  return REGIONS_BEFORE_RULES + TABLES_OF_REGIONS +
         (rule.rules.fill_holes ? 1U : 0U) + (rule.rules.no_limit ? 4U : 0U) +
         (rule.rules.split ? SPLIT_BYTES_PER_PIXEL : 0U) + counted;
}

struct SampleResult {
  // The level in force for this picture.
  ObjectLevel level;
  // Otsu's level for this picture, where it was needed: under Otsu's
  // method (the level in force), and where a region covers more than half the
  // picture (its background most likely taken for an object). Nothing where the
  // picture has one value, under a colour range, or where it was not needed.
  std::optional<int> otsu_level;
  // Where red took the background for an object: the first of green and
  // blue under which Otsu's level leaves no region over half the picture.
  std::optional<ChannelLevel> separating_channel;
  // limit_reached leaves what follows unset and Result_image unpainted.
  LabellingOutcome outcome = LabellingOutcome::complete;
  int region_count = 0;
  // Centroids of labels 1 .. region_count, indexed by label (entry 0
  // unused).
  std::vector<cv::Point> Gravity;
  // Areas in pixels of labels 1 .. region_count, indexed alike.
  std::vector<std::int64_t> Area;
  // Labels 1 .. region_count measured, in label order, where the rule
  // asked for it.
  std::vector<RegionMeasures> measures;
  // Under region rules: each region before the rules, by its number in
  // ws.Components_image, and whether it is counted or why not.
  std::vector<RuleVerdict> verdicts;
};

// True where a region of `area` pixels covers more than half the
// picture: most likely its background taken for an object.
inline bool covers_over_half(std::int64_t area, const cv::Mat& picture) {
  return 2 * area > static_cast<std::int64_t>(picture.total());
}

// Analyses ws.Orig_image (8-bit channels, one to four of them) by `rule` in
// `strips` strips (1 up to the picture's rows; strips_for tells how many
// serve so many threads), one pass over the whole picture for 1, creating
// the other images of the working set at its size. On return
// ws.Result_image holds the finished result picture. The painting begins
// only once the threshold has read the whole original, so the result may
// share the original's pixels (paint_result_over_original).
// Under region rules, `keep_components` keeps in ws.Components_image the
// regions before the rules, for the windows to tell why one was left out.
// Throws AnalysisAbandoned when the analysis is given up (abandoning.h).
SampleResult analyse_sample(WorkingSet& ws, int strips,
                            const ObjectRule& rule = {},
                            bool keep_components = false);

}  // namespace objcount
