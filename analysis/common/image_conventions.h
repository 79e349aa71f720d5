#pragma once
// Conventions shared by the analysis stages.
//
// Every pass over an image runs in scan order: row 0 first, each row from
// column 0 to the right. Region numbering depends on it, so no stage may
// visit pixels in any other order where the order is observable.

#include <cstdint>

#include <opencv2/core.hpp>

namespace objcount {

// Values of the one-channel label image (FinalLabel_image): background or an
// erased region, an object pixel not yet labelled, and the first label of a
// kept region (kept regions use 1 .. 254).
constexpr std::uint8_t BACKGROUND = 0;
constexpr std::uint8_t UNLABELLED_OBJECT = 255;
constexpr std::uint8_t FIRST_LABEL = 1;

// Regions of this many pixels or fewer are erased.
constexpr int MIN_AREA = 50;

// 255 marks unlabelled object pixels, so it can never be handed out: at most
// 254 regions are kept per sample.
constexpr int LABEL_LIMIT = 255;

// True when the picture has 8- or 16-bit channels, the depths the
// analysis reads.
inline bool has_countable_channels(const cv::Mat& picture) {
  return picture.depth() == CV_8U || picture.depth() == CV_16U;
}

// True when pixel a comes before pixel b in scan order (points: x = column,
// y = row).
inline bool comes_before_in_scan_order(cv::Point a, cv::Point b) {
  return a.y < b.y || (a.y == b.y && a.x < b.x);
}

}  // namespace objcount
