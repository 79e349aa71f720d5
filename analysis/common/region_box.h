#pragma once
// A region's box and area, gathered from the runs of its pixels along the
// rows, and from the boxes of its parts.
//
//   add_run   a run of row y, columns from .. to - 1, taken in
//   take_in   the box of a part taken in, unless it holds no pixel

#include <algorithm>
#include <cstdint>

namespace objcount {

struct RegionBox {
  int left = INT32_MAX;
  int top = INT32_MAX;
  int right = -1;   // past the last column
  int bottom = -1;  // past the last row
  int area = 0;
};

inline void add_run(RegionBox& box, int y, int from, int to) {
  box.left = std::min(box.left, from);
  box.top = std::min(box.top, y);
  box.right = std::max(box.right, to);
  box.bottom = std::max(box.bottom, y + 1);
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

}  // namespace objcount
