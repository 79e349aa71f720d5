#include "analysis/measures/outline_length.h"

#include <cstddef>
#include <cstdint>

#include "analysis/common/border_trace.h"
#include "analysis/common/label_widths.h"

namespace objcount {

namespace {

constexpr double STRAIGHT_STEP = 0.980;
constexpr double DIAGONAL_STEP = 1.406;
constexpr double TURN = -0.091;
constexpr double HALF_PIXEL_AROUND = 3.14159265358979323846;

// The region's pixels among the eight neighbours of a pixel, one bit a
// direction: a pixel inside the picture is looked up by offsets from its
// own place, one at the edge with each neighbour checked against it.
template <typename Label>
struct Region {
  const cv::Mat& labels;
  Label label;
  std::ptrdiff_t offsets[DIRECTIONS];

  Region(const cv::Mat& image, Label value) : labels(image), label(value) {
    const auto stride = static_cast<std::ptrdiff_t>(image.step1());
    for (int d = 0; d < DIRECTIONS; ++d) {
      offsets[d] = BORDER_STEPS[d].y * stride + BORDER_STEPS[d].x;
    }
  }

  unsigned neighbours(cv::Point at) const {
    unsigned in = 0;
    if (at.x > 0 && at.y > 0 && at.x + 1 < labels.cols &&
        at.y + 1 < labels.rows) {
      const Label* here = labels.ptr<Label>(at.y) + at.x;
      for (int d = 0; d < DIRECTIONS; ++d) {
        if (here[offsets[d]] == label) in |= 1U << d;
      }
      return in;
    }
    for (int d = 0; d < DIRECTIONS; ++d) {
      const cv::Point p = at + BORDER_STEPS[d];
      if (p.x >= 0 && p.y >= 0 && p.x < labels.cols && p.y < labels.rows &&
          labels.ptr<Label>(p.y)[p.x] == label) {
        in |= 1U << d;
      }
    }
    return in;
  }
};

bool holds(unsigned neighbours, int d) {
  return (neighbours >> (d % DIRECTIONS)) & 1U;
}

// A diagonal step is taken only where the region joins the two pixels
// through a 4-neighbour: the region is 4-connected and its background
// 8-connected, so background running diagonally between two pixels that
// merely touch at a corner leads on, round the inside of the region.
bool step_along(unsigned neighbours, int d) {
  if (!holds(neighbours, d)) return false;
  return d % 2 == 0 || holds(neighbours, d + 1) ||
         holds(neighbours, d + DIRECTIONS - 1);
}

// The steps of the boundary, straight and diagonal, and its changes of
// direction, the last step to the first included.
struct Chain {
  std::int64_t straight = 0;
  std::int64_t diagonal = 0;
  std::int64_t turns = 0;
};

template <typename Label>
Chain boundary_chain(const Region<Label>& region, cv::Point first) {
  Chain chain;
  int first_step = -1;
  int before = -1;
  // The trace asks of one pixel's neighbours several times in a row.
  cv::Point asked_of(-1, -1);
  unsigned neighbours = 0;
  trace_outer_border(
      first,
      [&](cv::Point at, int d) {
        if (at != asked_of) {
          neighbours = region.neighbours(at);
          asked_of = at;
        }
        return step_along(neighbours, d);
      },
      [&](cv::Point, int step) {
        ++(step % 2 == 0 ? chain.straight : chain.diagonal);
        if (before >= 0 && step != before) ++chain.turns;
        if (first_step < 0) first_step = step;
        before = step;
      });
  if (before != first_step) ++chain.turns;
  return chain;
}

double weighed(const Chain& chain) {
  if (chain.straight + chain.diagonal == 0) return 0;
  return HALF_PIXEL_AROUND +
         STRAIGHT_STEP * static_cast<double>(chain.straight) +
         DIAGONAL_STEP * static_cast<double>(chain.diagonal) +
         TURN * static_cast<double>(chain.turns);
}

template <typename Label>
double length_of(const cv::Mat& labels, int label, cv::Point first) {
  const Region<Label> region{labels, static_cast<Label>(label)};
  return weighed(boundary_chain(region, first));
}

}  // namespace

double outline_length(const cv::Mat& labels, int label, cv::Point first) {
  return for_label_width(labels.depth(), [&](auto width) {
    return length_of<decltype(width)>(labels, label, first);
  });
}

}  // namespace objcount
