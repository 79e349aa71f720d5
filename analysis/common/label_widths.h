#pragma once
// A label image is as wide as its count of regions needs: 8 bits up to 254
// regions, 16 bits up to 65535, 32 beyond.
//
//   label_depth_for    the depth a count of regions needs
//   for_label_width    work called with a label of the image's own type,
//                      so that one template serves every width
//
// Every pass over a label image of any width goes through
// for_label_width, as the library's own labelling serves every width from
// one template.

#include <cstdint>

#include <opencv2/core.hpp>

#include "analysis/common/image_conventions.h"

namespace objcount {

// CV_8U, CV_16U or CV_32S.
constexpr int label_depth_for(std::int64_t region_count) {
  if (region_count < LABEL_LIMIT) return CV_8U;
  if (region_count <= 65535) return CV_16U;
  return CV_32S;
}

// work(Label{}) for the label type of `depth` (CV_8U, CV_16U, or CV_32S
// for any other): `work` is a generic lambda that takes the label type
// from its argument's.
template <typename Work>
decltype(auto) for_label_width(int depth, Work&& work) {
  switch (depth) {
    case CV_8U:
      return work(std::uint8_t{});
    case CV_16U:
      return work(std::uint16_t{});
    default:
      return work(std::int32_t{});
  }
}

}  // namespace objcount
