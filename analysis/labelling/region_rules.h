#pragma once
// The rules beyond the smallest area that leave regions out of the count,
// and the labelling that applies them.
//
//   label_by_rules   thresholds, fills holes, parts touching objects,
//                    labels, leaves out by size and border, and numbers
//                    what is left
//
// The order is fixed: threshold, fill holes, split touching objects,
// label (4-connected), sizes (smallest, then largest), the border, then
// the numbering of the regions kept in the scan order of their first
// pixels. Filling holes before the
// sizes means a region is judged by its filled area. The limit of 254
// counts the regions finally numbered.
//
// The regions before the rules are labelled in strips
// (strip_components.h), each then judged once; the numbers go into a
// label image as wide as the count needs: 8 bits up to 254 regions, 16
// bits up to 65535, 32 beyond. This labelling serves the windows and the
// overlay, which keep every region before the rules; otherwise the
// labelling in strips applies the sizes and the border
// (strip_labelling.h) to the threshold, with holes filled by
// hole_filling.h and touching objects parted by split_regions.h.

#include <cstdint>
#include <optional>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/labelling/labelling.h"
#include "analysis/levels/binarise.h"

namespace objcount {

struct RegionRules {
  // Regions of more pixels than this are left out.
  std::optional<std::int64_t> max_area;
  // Regions with a pixel in the first or last row or column are left out.
  bool exclude_edges = false;
  // Each region takes in every pixel that cannot reach the picture's
  // border through 8-connected paths without crossing it.
  bool fill_holes = false;
  // Each region, holes filled, is parted into the objects it holds
  // (split_regions.h) before the sizes are judged.
  bool split = false;
  // No stop at the 255th region: the label image widens instead.
  bool no_limit = false;
};

// True when a rule needs the labelling that applies rules; the limit
// alone is lifted only for a picture that reaches it.
inline bool relabels(const RegionRules& rules) {
  return rules.max_area || rules.exclude_edges || rules.fill_holes ||
         rules.split;
}

// What became of one region before the rules: counted, or the first rule
// that left it out.
enum class Verdict : std::uint8_t {
  counted,
  too_small,
  too_large,
  cut_by_border
};

struct RuleVerdict {
  Verdict verdict = Verdict::counted;
  std::int64_t area = 0;  // after any hole filling
  int label = 0;          // its number where counted
};

struct RuleLabelling {
  LabellingOutcome outcome = LabellingOutcome::complete;
  int region_count = 0;
  std::int64_t largest_area = 0;
  // The first pixel of each counted region, in label order.
  std::vector<cv::Point> first_pixels;
  // Indexed by the regions' numbers in Components_image (entry 0, the
  // background, unused).
  std::vector<RuleVerdict> verdicts;
};

// In the regions before the rules, a pixel of a line that parts touching
// objects.
constexpr int SPLIT_LINE = -1;

// Labels `source` (the picture, or its red plane in one channel) at
// `level` by `rules`, with regions of `min_area` or fewer pixels left out,
// into FinalLabel_image: 0 for background and every region left out,
// 1 .. region_count for those counted, at the depth label_depth_for gives
// (label_widths.h).
// Components_image is left holding the regions before the rules (CV_32S,
// numbered as `verdicts` is) when `keep_components` is set, and is
// released otherwise. At the limit the label image is left unfinished.
RuleLabelling label_by_rules(const cv::Mat& source, cv::Mat& FinalLabel_image,
                             cv::Mat& Components_image, int strips,
                             const ObjectLevel& level, std::int64_t min_area,
                             const RegionRules& rules, bool keep_components);

}  // namespace objcount
