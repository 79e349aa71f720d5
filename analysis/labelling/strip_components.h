#pragma once
// The 4-connected regions of a mask with their sizes and boxes, as the
// library's connectedComponentsWithStats gives them (in the scan order of
// their first pixels), found in horizontal strips side by side: each
// strip's runs of object pixels joined to those above them, and the
// regions that cross strip borders joined after.
//
//   components_in_strips   each strip labelled on its own, the regions
//                          that cross strip borders joined, every region
//                          numbered 1 .. in the scan order of its first
//                          pixel and measured as it is numbered
//
// `stats` has a row per region and the background's row 0, with the
// library's columns (CC_STAT_LEFT, _TOP, _WIDTH, _HEIGHT, _AREA); the
// background's row holds its box where it has pixels, else zeros.

#include <opencv2/core.hpp>

namespace objcount {

void components_in_strips(const cv::Mat& mask, int strips, cv::Mat& components,
                          cv::Mat& stats);

}  // namespace objcount
