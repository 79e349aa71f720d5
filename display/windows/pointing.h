#pragma once
// What the pointer points at in a pair of windows, told as the analysis
// found it: a counted region (its number, area and centroid, the
// analysis's own figures), an object pixel of a region too small to count,
// or background, and the outline of what it points at, drawn along its
// border at the view's zoom. Apart from the toolkit, for the tests and the
// benchmark.
//
//   what_is_at       what lies at a picture pixel
//   readout          the words for it, as the readout at the pointer says
//   outline_mask     the client pixels of a one-pixel line along its
//                    border in a view, the same for both windows
//   paint_outline    that line painted in a shown view
//   draw_outline     both
//
// Finding a counted region reads one label of the label image; a speck is
// filled from the pixel, at most min_area pixels; a region left out by
// region rules reads one label of the regions before them. Drawing an outline
// looks up each client pixel once, whatever the size of the region.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/common/image_conventions.h"
#include "analysis/labelling/region_rules.h"
#include "analysis/levels/binarise.h"
#include "display/windows/zoom_view.h"

namespace objcount {

// What the windows know of the sample they show.
struct SampleFacts {
  cv::Mat Orig_image;
  cv::Mat FinalLabel_image;
  std::string Image_name;
  ObjectLevel level;
  std::int64_t min_area = MIN_AREA;
  int region_count = 0;
  // Indexed by label, 1 .. region_count.
  std::vector<cv::Point> Gravity;
  std::vector<std::int64_t> Area;
  std::optional<std::int64_t> max_area;
  // Under region rules: every region before the rules, and what became of
  // each (region_rules.h); empty otherwise.
  cv::Mat Components_image;
  std::vector<RuleVerdict> verdicts;
};

// A region left out is a speck without region rules, found from the
// picture; under them, it is told by its verdict.
// Under --split, a pixel of a line that parts touching objects is told
// apart from background.
enum class PointedKind {
  nothing,
  region,
  speck,
  left_out,
  split_line,
  background
};

struct Pointed {
  PointedKind kind = PointedKind::nothing;
  cv::Point pixel;    // the picture pixel pointed at
  int label = 0;      // a region's
  int component = 0;  // a region left out: its number before the rules
  Verdict verdict = Verdict::counted;  // and why it was left out
  std::int64_t area = 0;               // a region's or a speck's
  int value = 0;  // background's: the value the level is applied to
  // A speck's pixels: a mask over its bounding box.
  cv::Rect speck_box;
  cv::Mat speck_mask;
};

// Nothing outside the picture.
Pointed what_is_at(const SampleFacts& facts, cv::Point pixel);

// What lies at a picture pixel, where `before` is what lay at the last one:
// a speck, as large as the smallest area counted, is filled once, not
// again at each movement of the pointer over it.
Pointed what_is_at(const SampleFacts& facts, cv::Point pixel,
                   const Pointed& before);

// True for what has an outline: a region, counted or not.
bool has_outline(const Pointed& pointed);

// True when both point at the same region, the same speck, or both at
// background or nothing: the outline is the same for both.
bool same_thing(const Pointed& a, const Pointed& b);

// "17 · 854 px · centre 486, 65"; "not counted: 34 px (50 or fewer)";
// "not counted: 9120 px (over 5000)"; "not counted: 340 px, cut by the
// border";
// "background: red 23 (below 40)" (for dark objects "background: red 200
// (108 or more)"; under another channel its name, "background: blue 12
// (below 37)"; under a colour range "background: hue 212°, saturation
// 140, brightness 96 (outside the range)") and, on a second line, the sample,
// its count and the zoom ("Sample1.bmp · 195 regions · 400 %"). Empty for
// nothing.
std::string readout(const SampleFacts& facts, const Pointed& pointed,
                    double zoom);

// The colours of the outlines: a counted region's, a speck's.
const cv::Scalar REGION_OUTLINE(0, 255, 255);  // yellow
const cv::Scalar SPECK_OUTLINE(255, 0, 255);   // magenta

// The client pixels whose picture pixel belongs to the region or speck
// pointed at and that have a 4-neighbour (in the client) whose picture
// pixel does not: a one-pixel line along its border at the view's zoom,
// as a mask of the client's size (none for anything else). It is painted
// in `shown`, the client's image of the view, in three channels, in the
// colour of what is pointed at.
cv::Mat outline_mask(const ZoomView& view, const ZoomFrame& frame,
                     const SampleFacts& facts, const Pointed& pointed);
void paint_outline(cv::Mat& shown, const cv::Mat& mask, const Pointed& pointed);
void draw_outline(cv::Mat& shown, const ZoomView& view, const ZoomFrame& frame,
                  const SampleFacts& facts, const Pointed& pointed);

}  // namespace objcount
