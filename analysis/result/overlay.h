#pragma once
// The result drawn over the loaded picture, for checking the regions
// against what they stand for: each counted region's outline, a dark line
// just outside its border and a bright one on it, so that it shows on
// light and dark pictures alike; regions the rules left out outlined in
// another colour; each number beside its centroid, in a size that grows
// with the picture and with a dark rim; and the centroid marks.
//
//   draw_overlay   the result picture, from a copy of the picture

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace objcount {

const cv::Vec3b OVERLAY_OUTLINE(0, 255, 255);    // yellow
const cv::Vec3b OVERLAY_LEFT_OUT(255, 0, 255);   // magenta
const cv::Vec3b OVERLAY_EDGE(0, 0, 0);           // the dark line outside
const cv::Scalar OVERLAY_NUMBER(255, 255, 255);  // white, rimmed in black

struct OverlayRegions {
  // The labels of the counted regions (8, 16 or 32 bits), 1 .. count.
  const cv::Mat& labels;
  int region_count = 0;
  const cv::Point* Gravity = nullptr;  // indexed by label
  // Under region rules, every region before them (32-bit) and which of
  // them the rules left out, by number; empty otherwise.
  const cv::Mat* components = nullptr;
  const std::vector<std::uint8_t>* left_out = nullptr;
};

// The numbers' size for a picture of `size`: the font scale and thickness
// of cv::putText.
struct NumberSize {
  double scale;
  int thickness;
};
NumberSize overlay_number_size(cv::Size size);

// Result_image becomes `picture` (three 8-bit channels) with the regions
// drawn over it, the outlines in `strips` strips side by side; it may be
// `picture` itself.
void draw_overlay(const cv::Mat& picture, const OverlayRegions& regions,
                  int strips, cv::Mat& Result_image);

}  // namespace objcount
