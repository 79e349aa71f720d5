/*
 * Turns a picture into a mask, labels the mask's regions in a 32-bit map, judges each region from
 * its area and box, and writes the numbers of the counted ones back as the label image.
 * FinalLabel_image serves twice: first as the mask, then, once the map is complete, as the result.
 * The verdicts and the number table share the map's numbering, which ties the steps together.
 */
#include "analysis/labelling/region_rules.h"

#include <algorithm>
#include <cstddef>

#include <opencv2/imgproc.hpp>

#include "analysis/common/image_conventions.h"
#include "analysis/common/label_widths.h"
#include "analysis/common/map_memory.h"
#include "analysis/common/strips.h"
#include "analysis/labelling/hole_filling.h"
#include "analysis/labelling/strip_components.h"
#include "analysis/parting/split_regions.h"

namespace objcount {

namespace {

struct Component {
  std::int64_t area;
  cv::Rect box;
};

Component component(const cv::Mat& stats, int c) {
  const int* s = stats.ptr<int>(c);
  return {s[cv::CC_STAT_AREA],
          {s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP], s[cv::CC_STAT_WIDTH],
           s[cv::CC_STAT_HEIGHT]}};
}

// Right and bottom edges are exclusive: in a picture 10 wide, a box at x 7 of width 3 ends on
// column 9, and 7 + 3 == 10 touches.
bool touches_border(const cv::Rect& box, cv::Size picture) {
  return box.x == 0 || box.y == 0 || box.x + box.width == picture.width ||
         box.y + box.height == picture.height;
}

// The first rule that fails gives the verdict, so a region both too large and on the border is
// too_large. With limits 20 and 100, areas 21 to 100 pass the size rules.
Verdict verdict_on(const Component& region, cv::Size picture,
                   std::int64_t min_area, const RegionRules& rules) {
  if (region.area <= min_area) return Verdict::too_small;
  if (rules.max_area && region.area > *rules.max_area) {
    return Verdict::too_large;
  }
  if (rules.exclude_edges && touches_border(region.box, picture)) {
    return Verdict::cut_by_border;
  }
  return Verdict::counted;
}

// The region's first pixel in scan order: the first of its top row.
cv::Point first_pixel(const cv::Mat& components, int c, const cv::Rect& box) {
  const int* row = components.ptr<int>(box.y);
  // The search has no bound of its own: it ends because the box is tight, so its top row holds a
  // pixel of region c.
  int j = box.x;
  while (row[j] != c) ++j;
  return {j, box.y};
}

struct Counted {
  int component;
  cv::Point first;
};

// Every value in `components` must be a valid index into `number`. Background and regions left out
// have the entry 0 there, so one lookup clears them.
template <typename Label>
void write_numbers(const cv::Mat& components, const std::vector<int>& number,
                   cv::Mat& labels, int strips) {
  for_each_strip(components.rows, strips, [&](int, StripRows r) {
    for (int i = r.top; i < r.bottom; ++i) {
      const int* in = components.ptr<int>(i);
      Label* out = labels.ptr<Label>(i);
      for (int j = 0; j < components.cols; ++j) {
        out[j] = static_cast<Label>(number[static_cast<std::size_t>(in[j])]);
      }
    }
  });
}

// FinalLabel_image made to hold the numbers of the counted regions.
void write_label_image(const cv::Mat& components,
                       const std::vector<int>& number, int region_count,
                       cv::Mat& FinalLabel_image, int strips) {
  const int depth = label_depth_for(region_count);
  refit_label_image(FinalLabel_image, components.size(), CV_MAKETYPE(depth, 1));
  for_label_width(depth, [&](auto label) {
    write_numbers<decltype(label)>(components, number, FinalLabel_image,
                                   strips);
  });
}

// Judges every region and numbers those counted in the scan order of
// their first pixels.
std::vector<Counted> judge_regions(const cv::Mat& components,
                                   const cv::Mat& stats, std::int64_t min_area,
                                   const RegionRules& rules,
                                   RuleLabelling& labelling) {
  const int count = stats.rows;
  labelling.verdicts.assign(static_cast<std::size_t>(count), RuleVerdict{});
  std::vector<Counted> counted;
  // Row 0 of the stats is the background; its verdict entry keeps the default, `counted` with area
  // 0, and says nothing about a region.
  for (int c = 1; c < count; ++c) {
    const Component region = component(stats, c);
    RuleVerdict& verdict = labelling.verdicts[static_cast<std::size_t>(c)];
    verdict.area = region.area;
    verdict.verdict = verdict_on(region, components.size(), min_area, rules);
    if (verdict.verdict != Verdict::counted) continue;
    counted.push_back({c, first_pixel(components, c, region.box)});
    labelling.largest_area = std::max(labelling.largest_area, region.area);
  }
  // Makes the label order independent of how the map was numbered. No two regions share a first
  // pixel, so there are no ties.
  std::sort(counted.begin(), counted.end(),
            [](const Counted& a, const Counted& b) {
              return comes_before_in_scan_order(a.first, b.first);
            });
  return counted;
}

}  // namespace

RuleLabelling label_by_rules(const cv::Mat& source, cv::Mat& FinalLabel_image,
                             cv::Mat& Components_image, int strips,
                             const ObjectLevel& level, std::int64_t min_area,
                             const RegionRules& rules, bool keep_components) {
  strips = strips_over(source.rows, strips);
  FinalLabel_image.create(source.size(), CV_8UC1);
  if (rules.fill_holes) {
    threshold_filled(source, FinalLabel_image, strips, level);
  } else {
    threshold_in_strips(source, FinalLabel_image, level, strips);
  }
  std::vector<cv::Point> lines;
  // The regions, in memory kept from picture to picture: a picture's map
  // of regions fresh from the system would be cleared page by page.
  cv::Mat parting_memory =
      rules.split ? split_regions(FinalLabel_image, min_area, strips,
                                  keep_components ? &lines : nullptr)
                  : take_map_memory(static_cast<int>(source.total()));
  // A view of the kept memory in the picture's shape, not a copy. What the memory held before does
  // not matter, since the labelling writes every pixel.
  cv::Mat components =
      parting_memory.colRange(0, static_cast<int>(source.total()))
          .reshape(1, source.rows);
  cv::Mat stats;
  components_in_strips(FinalLabel_image, strips, components, stats);
  RuleLabelling labelling;
  const std::vector<Counted> counted =
      judge_regions(components, stats, min_area, rules, labelling);
  labelling.region_count = static_cast<int>(counted.size());
  // By now all regions are judged, so region_count is the full count, but the labels in the
  // verdicts are still 0 and first_pixels is empty.
  if (!rules.no_limit && labelling.region_count >= LABEL_LIMIT) {
    labelling.outcome = LabellingOutcome::limit_reached;
    return labelling;
  }
  // If region 2 of 4 is left out, the table becomes 0, 1, 0, 2, 3.
  std::vector<int> number(labelling.verdicts.size(), 0);
  for (std::size_t k = 0; k < counted.size(); ++k) {
    const auto c = static_cast<std::size_t>(counted[k].component);
    number[c] = static_cast<int>(k) + FIRST_LABEL;
    labelling.verdicts[c].label = number[c];
    labelling.first_pixels.push_back(counted[k].first);
  }
  write_label_image(components, number, labelling.region_count,
                    FinalLabel_image, strips);
  if (keep_components) {
    // Only after the label image is written: SPLIT_LINE is -1 and would index before the start of
    // the number table.
    for (const cv::Point& line : lines) components.at<int>(line) = SPLIT_LINE;
    Components_image = components;
  } else {
    Components_image.release();
  }
  // Unless the windows keep the regions, for the next picture's parting.
  components.release();
  // Components_image, where kept, still shares this memory; the local view was released first so
  // that it does not count as a user.
  keep_map_memory(parting_memory);
  return labelling;
}

}  // namespace objcount
