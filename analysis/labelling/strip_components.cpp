#include "analysis/labelling/strip_components.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "analysis/common/region_box.h"
#include "analysis/common/strips.h"
#include "support/large_pages.h"

namespace objcount {

namespace {

// One strip's regions: its own labels 1 .. count - 1 are the picture's
// first + 0 .. first + count - 2 before they are joined.
struct Strip {
  StripRows rows{0, 0};
  int count = 0;
  int first = 0;
};

int root_of(std::vector<int>& parent, int a) {
  while (parent[static_cast<std::size_t>(a)] != a) {
    int& up = parent[static_cast<std::size_t>(a)];
    up = parent[static_cast<std::size_t>(up)];
    a = up;
  }
  return a;
}

// The earlier of the two stands for both: so each region's stand-in is
// its part in the highest strip, met first in scan order.
void join(std::vector<int>& parent, int a, int b) {
  a = root_of(parent, a);
  b = root_of(parent, b);
  if (a == b) return;
  parent[static_cast<std::size_t>(std::max(a, b))] = std::min(a, b);
}

// The regions of facing rows that touch across the border below strip s.
void join_across(const cv::Mat& components, const Strip& above,
                 const Strip& below, std::vector<int>& parent) {
  const int* up = components.ptr<int>(above.rows.bottom - 1);
  const int* down = components.ptr<int>(below.rows.top);
  for (int x = 0; x < components.cols; ++x) {
    if (up[x] != 0 && down[x] != 0) {
      join(parent, above.first + up[x] - 1, below.first + down[x] - 1);
    }
  }
}

// A run of object pixels, columns left .. right - 1, and the label it
// was given first.
struct Run {
  int left;
  int right;
  int label;
};

// The runs of object pixels in a row of the mask.
void runs_of(const std::uint8_t* row, int cols, std::vector<Run>& runs) {
  runs.clear();
  int j = 0;
  while (j < cols) {
    while (j < cols && row[j] == 0) ++j;
    if (j == cols) break;
    const int left = j;
    while (j < cols && row[j] != 0) ++j;
    runs.push_back({left, j, 0});
  }
}

// The 4-connected regions of a mask labelled 1 .. in the scan order of
// their first pixels, 0 for background; returns the count of labels,
// background's included. Each run takes the label of the first run above
// it that it touches and joins the others; a run that touches none above
// starts a label, so that each region's first label, which stands for it,
// is that of its first pixel.
int label_runs(const cv::Mat& mask, cv::Mat& labels) {
  std::vector<int> parent{0};
  std::vector<Run> above;
  std::vector<Run> row_runs;
  for (int i = 0; i < mask.rows; ++i) {
    runs_of(mask.ptr<std::uint8_t>(i), mask.cols, row_runs);
    std::size_t a = 0;
    for (Run& run : row_runs) {
      while (a < above.size() && above[a].right <= run.left) ++a;
      for (std::size_t k = a; k < above.size() && above[k].left < run.right;
           ++k) {
        if (run.label == 0) {
          run.label = root_of(parent, above[k].label);
        } else {
          join(parent, run.label, above[k].label);
        }
      }
      if (run.label == 0) {
        run.label = static_cast<int>(parent.size());
        parent.push_back(run.label);
      }
      int* out = labels.ptr<int>(i);
      std::fill(out + run.left, out + run.right, run.label);
    }
    // Background between the runs.
    int* out = labels.ptr<int>(i);
    int from = 0;
    for (const Run& run : row_runs) {
      std::fill(out + from, out + run.left, 0);
      from = run.right;
    }
    std::fill(out + from, out + mask.cols, 0);
    above.swap(row_runs);
  }
  std::vector<int> number(parent.size(), 0);
  int count = 0;
  for (std::size_t p = 1; p < parent.size(); ++p) {
    const int r = root_of(parent, static_cast<int>(p));
    number[p] = r == static_cast<int>(p) ? ++count
                                         : number[static_cast<std::size_t>(r)];
  }
  for (int i = 0; i < labels.rows; ++i) {
    int* out = labels.ptr<int>(i);
    for (int j = 0; j < labels.cols; ++j) {
      out[j] = number[static_cast<std::size_t>(out[j])];
    }
  }
  return count + 1;
}

cv::Mat stats_of(const std::vector<RegionBox>& boxes) {
  cv::Mat stats(static_cast<int>(boxes.size()), cv::CC_STAT_MAX, CV_32S,
                cv::Scalar(0));
  for (std::size_t k = 0; k < boxes.size(); ++k) {
    if (boxes[k].area == 0) continue;
    write_stats(boxes[k], stats.ptr<int>(static_cast<int>(k)));
  }
  return stats;
}

// Each strip's labels, side by side; their places among all. Sizes and
// boxes are not taken here: the pass that numbers the regions measures
// them.
std::vector<Strip> label_strips(const cv::Mat& mask, int strips,
                                cv::Mat& components) {
  std::vector<Strip> parts(static_cast<std::size_t>(strips));
  for_each_strip(mask.rows, strips, [&](int s, StripRows r) {
    Strip& strip = parts[static_cast<std::size_t>(s)];
    strip.rows = r;
    cv::Mat labels = components.rowRange(r.top, r.bottom);
    strip.count = label_runs(mask.rowRange(r.top, r.bottom), labels);
  });
  int first = 0;
  for (Strip& strip : parts) {
    strip.first = first;
    first += strip.count - 1;
  }
  return parts;
}

// A strip's labels renumbered as the picture's regions, and the box and
// area of each of its own labels (0 the background) in `own`.
void number_strip(cv::Mat& components, StripRows r, int first,
                  const std::vector<int>& number, std::vector<RegionBox>& own) {
  for (int y = r.top; y < r.bottom; ++y) {
    int* row = components.ptr<int>(y);
    int from = 0;
    for (int x = 1; x <= components.cols; ++x) {
      if (x < components.cols && row[x] == row[from]) continue;
      const int label = row[from];
      add_run(own[static_cast<std::size_t>(label)], y, from, x);
      const int n =
          label == 0 ? 0 : number[static_cast<std::size_t>(first + label - 1)];
      std::fill(row + from, row + x, n);
      from = x;
    }
  }
}

}  // namespace

void components_in_strips(const cv::Mat& mask, int strips, cv::Mat& components,
                          cv::Mat& stats) {
  strips = strips_over(mask.rows, strips);
  components.create(mask.size(), CV_32S);
  prefer_large_pages(components);
  const std::vector<Strip> parts = label_strips(mask, strips, components);
  const int labels = parts.back().first + parts.back().count - 1;
  std::vector<int> parent(static_cast<std::size_t>(labels));
  for (int g = 0; g < labels; ++g) parent[static_cast<std::size_t>(g)] = g;
  for (std::size_t s = 0; s + 1 < parts.size(); ++s) {
    join_across(components, parts[s], parts[s + 1], parent);
  }
  // Numbered in order of their stand-ins, the scan order of first pixels.
  std::vector<int> number(static_cast<std::size_t>(labels), 0);
  int regions = 0;
  for (int g = 0; g < labels; ++g) {
    const int r = root_of(parent, g);
    number[static_cast<std::size_t>(g)] =
        r == g ? ++regions : number[static_cast<std::size_t>(r)];
  }
  std::vector<std::vector<RegionBox>> own(parts.size());
  for_each_strip(mask.rows, strips, [&](int s, StripRows r) {
    const Strip& strip = parts[static_cast<std::size_t>(s)];
    std::vector<RegionBox>& boxes = own[static_cast<std::size_t>(s)];
    boxes.assign(static_cast<std::size_t>(strip.count), RegionBox{});
    number_strip(components, r, strip.first, number, boxes);
  });
  std::vector<RegionBox> boxes(static_cast<std::size_t>(regions) + 1);
  for (std::size_t s = 0; s < parts.size(); ++s) {
    const Strip& strip = parts[s];
    take_in(boxes[0], own[s][0]);
    for (int k = 1; k < strip.count; ++k) {
      const int n = number[static_cast<std::size_t>(strip.first + k - 1)];
      take_in(boxes[static_cast<std::size_t>(n)],
              own[s][static_cast<std::size_t>(k)]);
    }
  }
  stats = stats_of(boxes);
}

}  // namespace objcount
