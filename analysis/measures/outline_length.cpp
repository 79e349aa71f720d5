#include "analysis/measures/outline_length.h"

#include <cstddef>
#include <cstdint>

#include "analysis/common/label_widths.h"

namespace objcount {

namespace {

// The eight neighbours clockwise on the screen, east first.
const cv::Point STEPS[8] = {{1, 0},  {1, 1},   {0, 1},  {-1, 1},
                            {-1, 0}, {-1, -1}, {0, -1}, {1, -1}};
constexpr int WEST = 4;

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
  std::ptrdiff_t offsets[8];

  Region(const cv::Mat& image, Label value) : labels(image), label(value) {
    const auto stride = static_cast<std::ptrdiff_t>(image.step1());
    for (int d = 0; d < 8; ++d) offsets[d] = STEPS[d].y * stride + STEPS[d].x;
  }

  unsigned neighbours(cv::Point at) const {
    unsigned in = 0;
    if (at.x > 0 && at.y > 0 && at.x + 1 < labels.cols &&
        at.y + 1 < labels.rows) {
      const Label* here = labels.ptr<Label>(at.y) + at.x;
      for (int d = 0; d < 8; ++d) {
        if (here[offsets[d]] == label) in |= 1U << d;
      }
      return in;
    }
    for (int d = 0; d < 8; ++d) {
      const cv::Point p = at + STEPS[d];
      if (p.x >= 0 && p.y >= 0 && p.x < labels.cols && p.y < labels.rows &&
          labels.ptr<Label>(p.y)[p.x] == label) {
        in |= 1U << d;
      }
    }
    return in;
  }
};

bool holds(unsigned neighbours, int d) { return (neighbours >> (d % 8)) & 1U; }

// A diagonal step is taken only where the region joins the two pixels
// through a 4-neighbour: the region is 4-connected and its background
// 8-connected, so background running diagonally between two pixels that
// merely touch at a corner leads on, round the inside of the region.
bool step_along(unsigned neighbours, int d) {
  if (!holds(neighbours, d)) return false;
  return d % 2 == 0 || holds(neighbours, d + 1) || holds(neighbours, d + 7);
}

// The direction of the next boundary pixel clockwise from `start`, or -1
// for a lone pixel.
int next_step(unsigned neighbours, int start) {
  for (int k = 0; k < 8; ++k) {
    const int d = (start + k) % 8;
    if (step_along(neighbours, d)) return d;
  }
  return -1;
}

// Where the search starts at the pixel reached by step d: the background
// neighbour checked just before it, seen from there.
int start_after(int d) { return (d + (d % 2 == 0 ? 6 : 5)) % 8; }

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
  // Nothing of the region lies west of its first pixel, or above it.
  const int first_step = next_step(region.neighbours(first), WEST);
  if (first_step < 0) return chain;
  cv::Point at = first;
  int step = first_step;
  int before = -1;
  do {
    ++(step % 2 == 0 ? chain.straight : chain.diagonal);
    if (before >= 0 && step != before) ++chain.turns;
    before = step;
    at += STEPS[step];
    step = next_step(region.neighbours(at), start_after(step));
  } while (at != first || step != first_step);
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
