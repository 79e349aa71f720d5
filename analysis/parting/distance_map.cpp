#include "analysis/parting/distance_map.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "analysis/common/strips.h"

namespace objcount {

namespace {

std::size_t at(int k) { return static_cast<std::size_t>(k); }

// All ones where a mask pixel is background, else 0; and `yes` where
// `where` is all ones, else `no`: so the passes down the columns, which
// choose for every pixel, are vectorised.
int on_background(std::uint8_t pixel) { return -static_cast<int>(pixel == 0); }

int choose(int where, int yes, int no) { return (yes & where) | (no & ~where); }

void size_envelope(DistanceScratch& e, int cols) {
  e.at.resize(at(cols));
  e.from_over.resize(at(cols));
  e.from_under.resize(at(cols));
  e.height.resize(at(cols));
}

// The distances along one run of object pixels in place, from their
// column distances, entries first + 1 .. last - 1 of `row`, with
// background at `first` and `last`: the lower envelope of the parabolas
// over the run, where each parabola lies lowest from kept as a fraction
// in whole numbers. Nothing beyond the run's background ends is nearer.
void run_distances(float* row, int first, int last, DistanceScratch& e) {
  const int cols = last - first + 1;
  float* run = row + first;
  for (int q = 0; q < cols; ++q) {
    const auto g = static_cast<std::int64_t>(run[q]);
    e.height[at(q)] = g * g + std::int64_t{q} * q;
  }
  std::size_t k = 0;
  e.at[0] = 0;
  for (int q = 1; q < cols; ++q) {
    std::int64_t over = 0;
    std::int64_t under = 0;
    for (;;) {
      const int p = e.at[k];
      over = e.height[at(q)] - e.height[at(p)];
      under = 2 * std::int64_t{q - p};
      // The first parabola lies lowest from minus infinity.
      if (k == 0 || over * e.from_under[k] > e.from_over[k] * under) break;
      --k;
    }
    ++k;
    e.at[k] = q;
    e.from_over[k] = over;
    e.from_under[k] = under;
  }
  const std::size_t top = k;
  k = 0;
  for (int q = 1; q < cols - 1; ++q) {
    while (k < top && e.from_over[k + 1] < q * e.from_under[k + 1]) ++k;
    const int p = e.at[k];
    const std::int64_t apart = q - p;
    run[q] = std::sqrt(static_cast<float>(apart * apart + e.height[at(p)] -
                                          std::int64_t{p} * p));
  }
}

// One row's distances in place, from its column distances, run by run of
// object pixels: a background pixel is nearer than anything beyond it.
// The row's ends are background.
void row_distances(float* row, int cols, DistanceScratch& e) {
  int q = 1;
  while (q < cols) {
    if (row[q] == 0) {
      ++q;
      continue;
    }
    int end = q + 1;
    while (row[end] != 0) ++end;
    // A pixel of a run of one or two lies next to the background.
    if (end - q <= 2) {
      for (int x = q; x < end; ++x) row[x] = 1;
    } else {
      run_distances(row, q - 1, end, e);
    }
    q = end;
  }
}

// Rows `r` of the map, framed (rows of the mask r.top .. r.bottom - 1):
// each column's distance to the nearest background row, from the last
// background row above the strip (`above`, -1: the frame) and the first
// below it (`below`, the mask's height: the frame), then each row's
// distances, bottom row first, as soon as its column distances are done.
// `above` and `below` are used up.
void strip_distances(const cv::Mat& mask, StripRows r, std::vector<int>& above,
                     std::vector<int>& below, cv::Mat& distance,
                     DistanceScratch& e) {
  const auto cols = at(mask.cols);
  for (int y = r.top; y < r.bottom; ++y) {
    const std::uint8_t* in = mask.ptr<std::uint8_t>(y);
    float* out = distance.ptr<float>(y + 1) + 1;
    int* last = above.data();
    for (std::size_t x = 0; x < cols; ++x) {
      last[x] = choose(on_background(in[x]), y, last[x]);
      out[x] = static_cast<float>(y - last[x]);
    }
  }
  for (int y = r.bottom - 1; y >= r.top; --y) {
    const std::uint8_t* in = mask.ptr<std::uint8_t>(y);
    float* row = distance.ptr<float>(y + 1);
    float* out = row + 1;
    int* next = below.data();
    for (std::size_t x = 0; x < cols; ++x) {
      next[x] = choose(on_background(in[x]), y, next[x]);
      out[x] = std::min(out[x], static_cast<float>(next[x] - y));
    }
    row[0] = 0;
    row[cols + 1] = 0;
    row_distances(row, distance.cols, e);
  }
}

// Where each strip of the mask's rows first and last holds background in
// each column, -1 where it holds none.
struct BackgroundEnds {
  std::vector<int> first;
  std::vector<int> last;
};

BackgroundEnds background_ends(const cv::Mat& mask, StripRows r) {
  BackgroundEnds ends{std::vector<int>(at(mask.cols), -1),
                      std::vector<int>(at(mask.cols), -1)};
  for (int y = r.top; y < r.bottom; ++y) {
    const std::uint8_t* in = mask.ptr<std::uint8_t>(y);
    int* first = ends.first.data();
    int* last = ends.last.data();
    for (std::size_t x = 0; x < ends.first.size(); ++x) {
      const int background = on_background(in[x]);
      first[x] =
          choose(background & -static_cast<int>(first[x] < 0), y, first[x]);
      last[x] = choose(background, y, last[x]);
    }
  }
  return ends;
}

void clear_frame_rows(cv::Mat& distance) {
  distance.row(0).setTo(0);
  distance.row(distance.rows - 1).setTo(0);
}

}  // namespace

void distance_map(const cv::Mat& mask, int strips, cv::Mat& distance) {
  strips = strips_over(mask.rows, strips);
  distance.create(mask.rows + 2, mask.cols + 2, CV_32FC1);
  std::vector<BackgroundEnds> ends(at(strips));
  for_each_strip(mask.rows, strips, [&](int s, StripRows r) {
    ends[at(s)] = background_ends(mask, r);
  });
  // The background nearest above and below each strip, from the strips'
  // ends in order.
  std::vector<std::vector<int>> above(at(strips));
  std::vector<std::vector<int>> below(at(strips));
  above[0].assign(at(mask.cols), -1);
  for (std::size_t s = 1; s < at(strips); ++s) {
    above[s] = above[s - 1];
    for (std::size_t x = 0; x < above[s].size(); ++x) {
      if (ends[s - 1].last[x] >= 0) above[s][x] = ends[s - 1].last[x];
    }
  }
  below[at(strips) - 1].assign(at(mask.cols), mask.rows);
  for (std::size_t s = at(strips) - 1; s > 0; --s) {
    below[s - 1] = below[s];
    for (std::size_t x = 0; x < below[s].size(); ++x) {
      if (ends[s].first[x] >= 0) below[s - 1][x] = ends[s].first[x];
    }
  }
  for_each_strip(mask.rows, strips, [&](int s, StripRows r) {
    DistanceScratch e;
    size_envelope(e, distance.cols);
    strip_distances(mask, r, above[at(s)], below[at(s)], distance, e);
  });
  clear_frame_rows(distance);
}

cv::Mat piece_distances(const cv::Mat& mask, DistanceScratch& scratch) {
  const int rows = mask.rows + 2;
  const int cols = mask.cols + 2;
  scratch.map.resize(at(rows) * at(cols));
  cv::Mat distance(rows, cols, CV_32FC1, scratch.map.data());
  size_envelope(scratch, cols);
  scratch.above.assign(at(mask.cols), -1);
  scratch.below.assign(at(mask.cols), mask.rows);
  strip_distances(mask, {0, mask.rows}, scratch.above, scratch.below, distance,
                  scratch);
  clear_frame_rows(distance);
  return distance;
}

}  // namespace objcount
