#pragma once
// The exact Euclidean distance from each pixel of a mask to the nearest
// background pixel, 0 on the background (Felzenszwalb and Huttenlocher's
// transform, in whole numbers, so that no rounding moves a meeting point),
// laid out with a frame of background one pixel wide around the mask:
// pixel (x, y) of the mask is entry (x + 1, y + 1) of the map (CV_32FC1).
//
//   distance_map      a whole picture's, in strips of rows side by side:
//                     each strip's column distances start from where the
//                     strips above and below it last and first hold
//                     background, and each row's distances follow at once,
//                     while its column distances are still in the cache
//   piece_distances   a small piece's, on the calling thread, in memory
//                     the caller keeps from piece to piece

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace objcount {

// What piece_distances reuses from piece to piece: its map, the
// background nearest above and below in each column, and the lower
// envelope's working rows.
struct DistanceScratch {
  std::vector<float> map;
  std::vector<int> above;
  std::vector<int> below;
  std::vector<int> at;
  std::vector<std::int64_t> from_over;
  std::vector<std::int64_t> from_under;
  std::vector<std::int64_t> height;
};

// `mask` is CV_8UC1, object nonzero. `distance` is made the map's size
// and type where it is not already.
void distance_map(const cv::Mat& mask, int strips, cv::Mat& distance);

// The map lies in `scratch`, valid until its next use.
cv::Mat piece_distances(const cv::Mat& mask, DistanceScratch& scratch);

}  // namespace objcount
