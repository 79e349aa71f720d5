#include "display/windows/pair_layout.h"

#include <algorithm>
#include <cstdint>

namespace objcount {

cv::Size shown_size(cv::Size picture, const FrameExtents& frame,
                    cv::Rect area) {
  const int frame_width = frame.left + frame.right;
  const int frame_height = frame.top + frame.bottom;
  const int room_width = area.width - GAP_BETWEEN_WINDOWS - 2 * frame_width;
  const int room_height = area.height - frame_height;
  if (2 * picture.width <= room_width && picture.height <= room_height) {
    return picture;
  }
  // The largest size of the picture's aspect with both sides within the
  // room, rounded down, in integers so that no rounding lets it outgrow the
  // room; never below one pixel.
  const std::int64_t width = picture.width, height = picture.height;
  const std::int64_t room_w = std::max(room_width / 2, 1);
  const std::int64_t room_h = std::max(room_height, 1);
  if (height * room_w <= room_h * width) {
    return {static_cast<int>(room_w), static_cast<int>(std::max<std::int64_t>(
                                          1, height * room_w / width))};
  }
  return {static_cast<int>(std::max<std::int64_t>(1, width * room_h / height)),
          static_cast<int>(room_h)};
}

PairPlaces place_pair(cv::Size orig_outer, cv::Size result_outer,
                      cv::Rect area) {
  const int pair_width =
      orig_outer.width + GAP_BETWEEN_WINDOWS + result_outer.width;
  const int pair_height = std::max(orig_outer.height, result_outer.height);
  // Centred; a pair larger than the area (a picture narrower than the
  // toolkit's smallest window, on a tiny screen) starts at its top left.
  const int x = area.x + std::max(0, (area.width - pair_width) / 2);
  const int y = area.y + std::max(0, (area.height - pair_height) / 2);
  return {{x, y}, {x + orig_outer.width + GAP_BETWEEN_WINDOWS, y}};
}

}  // namespace objcount
