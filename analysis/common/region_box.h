#pragma once
// A region's box and area: the one accumulator every stage gathers them
// in, from the runs of its pixels along the rows, single pixels, and the
// boxes of its parts.
//
//   stretch       the box made to take in columns from .. to - 1 of row y
//   add_run       a run of row y, columns from .. to - 1, taken in
//   take_in       the box of a part taken in, unless it holds no pixel
//   write_stats   the box and area as a row of the library's statistics
//                 (CC_STAT_*)
//
// SharedRegionBox is the same box gathered by several threads at once.

#include <algorithm>
#include <atomic>
#include <cstdint>

#include <opencv2/imgproc.hpp>

namespace objcount {

struct RegionBox {
  int left = INT32_MAX;
  int top = INT32_MAX;
  int right = -1;   // past the last column
  int bottom = -1;  // past the last row
  int area = 0;     // a picture holds at most 2^31 - 1 pixels
};

inline void stretch(RegionBox& box, int y, int from, int to) {
  box.left = std::min(box.left, from);
  box.top = std::min(box.top, y);
  box.right = std::max(box.right, to);
  box.bottom = std::max(box.bottom, y + 1);
}

inline void add_run(RegionBox& box, int y, int from, int to) {
  stretch(box, y, from, to);
  box.area += to - from;
}

inline void take_in(RegionBox& box, const RegionBox& part) {
  if (part.area == 0) return;
  box.left = std::min(box.left, part.left);
  box.top = std::min(box.top, part.top);
  box.right = std::max(box.right, part.right);
  box.bottom = std::max(box.bottom, part.bottom);
  box.area += part.area;
}

// Columns left .. right - 1, rows top .. bottom - 1.
inline cv::Rect rect_of(const RegionBox& box) {
  return {box.left, box.top, box.right - box.left, box.bottom - box.top};
}

inline void write_stats(const RegionBox& box, int* stats) {
  const cv::Rect r = rect_of(box);
  stats[cv::CC_STAT_LEFT] = r.x;
  stats[cv::CC_STAT_TOP] = r.y;
  stats[cv::CC_STAT_WIDTH] = r.width;
  stats[cv::CC_STAT_HEIGHT] = r.height;
  stats[cv::CC_STAT_AREA] = box.area;
}

struct SharedRegionBox {
  std::atomic<int> left{INT32_MAX};
  std::atomic<int> top{INT32_MAX};
  std::atomic<int> right{-1};
  std::atomic<int> bottom{-1};
  std::atomic<int> area{0};
};

namespace region_box_detail {

inline void lower_to(std::atomic<int>& at, int value) {
  int now = at.load(std::memory_order_relaxed);
  while (value < now &&
         !at.compare_exchange_weak(now, value, std::memory_order_relaxed)) {
  }
}

inline void raise_to(std::atomic<int>& at, int value) {
  int now = at.load(std::memory_order_relaxed);
  while (value > now &&
         !at.compare_exchange_weak(now, value, std::memory_order_relaxed)) {
  }
}

}  // namespace region_box_detail

// Safe from several threads at once; only the box's final value is read.
inline void take_in(SharedRegionBox& box, const RegionBox& part) {
  using region_box_detail::lower_to;
  using region_box_detail::raise_to;
  if (part.area == 0) return;
  lower_to(box.left, part.left);
  lower_to(box.top, part.top);
  raise_to(box.right, part.right);
  raise_to(box.bottom, part.bottom);
  box.area.fetch_add(part.area, std::memory_order_relaxed);
}

// Once every thread is done with it.
inline RegionBox box_of(const SharedRegionBox& box) {
  return {box.left.load(std::memory_order_relaxed),
          box.top.load(std::memory_order_relaxed),
          box.right.load(std::memory_order_relaxed),
          box.bottom.load(std::memory_order_relaxed),
          box.area.load(std::memory_order_relaxed)};
}

}  // namespace objcount
