#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

namespace objcount {

// Regions of this many pixels or fewer are erased.
constexpr int MIN_AREA = 50;

enum class LabellingOutcome { complete, limit_reached };

// A row still to be searched while filling a region: row `row + dy`,
// between the columns `left` and `right` of a filled span on `row`.
struct FillSegment {
  int row;
  int left;
  int right;
  int dy;
};

// The rows still to be searched while filling one region, first in first
// out: the fill then spreads from its seed as a front a row or so deep,
// so that few rows wait at any time and the image is visited nearly in row
// order. The run keeps one and hands it to every labelling pass, so that
// its storage is reused.
struct FillQueue {
  std::vector<FillSegment> ring;  // size a power of two, or empty
  std::size_t head = 0;
  std::size_t count = 0;
};

// Labels the 4-connected regions of FinalLabel_image (0 and 255 on entry) in
// place: regions larger than MIN_AREA get 1, 2, 3 ... in the scan order of
// their first pixels, smaller ones become background. On return `label` is
// one more than the number of kept regions. A 255th kept region stops the
// pass with limit_reached. The cost is linear in the number of pixels.
LabellingOutcome label_components(cv::Mat& FinalLabel_image,
                                  std::uint8_t& label, FillQueue& queue);

}  // namespace objcount
