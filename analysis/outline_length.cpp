#include "analysis/outline_length.h"

#include <cstdint>
#include <vector>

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

template <typename Label>
struct Region {
  const cv::Mat& labels;
  Label label;
  bool holds(cv::Point p) const {
    return p.x >= 0 && p.y >= 0 && p.x < labels.cols && p.y < labels.rows &&
           labels.ptr<Label>(p.y)[p.x] == label;
  }
};

// A diagonal step is taken only where the region joins the two pixels
// through a 4-neighbour: the region is 4-connected and its background
// 8-connected, so background running diagonally between two pixels that
// merely touch at a corner leads on, round the inside of the region.
template <typename Label>
bool step_along(const Region<Label>& region, cv::Point at, int d) {
  if (!region.holds(at + STEPS[d])) return false;
  return d % 2 == 0 || region.holds(at + STEPS[(d + 1) % 8]) ||
         region.holds(at + STEPS[(d + 7) % 8]);
}

// The direction of the next boundary pixel clockwise from `start`, or -1
// for a lone pixel.
template <typename Label>
int next_step(const Region<Label>& region, cv::Point at, int start) {
  for (int k = 0; k < 8; ++k) {
    const int d = (start + k) % 8;
    if (step_along(region, at, d)) return d;
  }
  return -1;
}

// Where the search starts at the pixel reached by step d: the background
// neighbour checked just before it, seen from there.
int start_after(int d) { return (d + (d % 2 == 0 ? 6 : 5)) % 8; }

template <typename Label>
std::vector<int> boundary_chain(const Region<Label>& region, cv::Point first) {
  std::vector<int> chain;
  // Nothing of the region lies west of its first pixel, or above it.
  const int first_step = next_step(region, first, WEST);
  if (first_step < 0) return chain;
  cv::Point at = first;
  int step = first_step;
  do {
    chain.push_back(step);
    at += STEPS[step];
    step = next_step(region, at, start_after(step));
  } while (at != first || step != first_step);
  return chain;
}

double weighed(const std::vector<int>& chain) {
  if (chain.empty()) return 0;
  double length = HALF_PIXEL_AROUND;
  for (std::size_t k = 0; k < chain.size(); ++k) {
    length += chain[k] % 2 == 0 ? STRAIGHT_STEP : DIAGONAL_STEP;
    if (chain[k] != chain[(k + 1) % chain.size()]) length += TURN;
  }
  return length;
}

template <typename Label>
double length_of(const cv::Mat& labels, int label, cv::Point first) {
  const Region<Label> region{labels, static_cast<Label>(label)};
  return weighed(boundary_chain(region, first));
}

}  // namespace

double outline_length(const cv::Mat& labels, int label, cv::Point first) {
  switch (labels.depth()) {
    case CV_8U:
      return length_of<std::uint8_t>(labels, label, first);
    case CV_16U:
      return length_of<std::uint16_t>(labels, label, first);
    default:
      return length_of<std::int32_t>(labels, label, first);
  }
}

}  // namespace objcount
