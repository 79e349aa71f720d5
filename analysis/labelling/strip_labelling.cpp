#include "analysis/labelling/strip_labelling.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "analysis/common/image_conventions.h"
#include "analysis/common/label_widths.h"
#include "analysis/common/map_memory.h"
#include "analysis/common/word_bytes.h"
#include "analysis/labelling/region_fill.h"
#include "analysis/levels/binarise.h"

namespace objcount {

namespace {

using namespace region_fill;

// A strip writes its first regions as 1, 2, 3 ... up to this, so that the
// numbers the joined regions get are then put in with a table; the regions
// after those are all written PENDING and filled again with their number.
constexpr int STRIP_NUMBERS = 253;
constexpr std::uint8_t PENDING = 254;

// A region kept by a strip's own pass: larger than the smallest area
// counted, or reaching a border row.
struct StripRegion {
  cv::Point first;  // in the strip's own rows
  std::int64_t area;
  bool on_edge;  // a pixel in the picture's first or last row or column
};

struct Strip {
  explicit Strip(std::int64_t min_area) : small(min_area) {}
  int top = 0;
  cv::Mat labels;  // the strip's rows of the label image
  bool top_is_border = false;
  bool bottom_is_border = false;
  bool first = false;  // the picture's first rows, or its last
  bool last = false;
  std::vector<StripRegion> regions;  // in scan order of their first pixels
  BorderRuns borders;
  FillQueue queue;
  SmallRegion small;
};

std::uint8_t strip_value(std::size_t region) {
  return region < STRIP_NUMBERS ? static_cast<std::uint8_t>(region + 1)
                                : PENDING;
}

// Whether a region of the strip whose first row is `top` reaches the
// picture's edge.
bool reaches_edge(const Strip& strip, int top, int leftmost, int rightmost,
                  int last_row) {
  return leftmost == 0 || rightmost + 1 == strip.labels.cols ||
         (strip.first && top == 0) ||
         (strip.last && last_row + 1 == strip.labels.rows);
}

// The region whose first pixel is (i, j) and whose run on row i ends before
// `end`, filled with `value`; its area, whether it reaches a border
// between strips, and whether it reaches the picture's edge.
std::int64_t fill_in_strip(Strip& strip, int i, int j, int end,
                           std::uint8_t value, bool& on_border, bool& on_edge) {
  cv::Mat& image = strip.labels;
  const std::size_t runs_before =
      strip.borders.top.size() + strip.borders.bottom.size();
  Fill fill =
      strip_fill_of(image, UNLABELLED_WORD, value, strip.queue, strip.small,
                    {strip.borders, strip.top_is_border, strip.bottom_is_border,
                     static_cast<int>(strip.regions.size())});
  if (nothing_below(image, i, j, end)) {
    // The region is this run alone, erased at once when small and within.
    const int area = end - j;
    on_border = i == fill.top_border || i == fill.bottom_border;
    on_edge = reaches_edge(strip, i, j, end - 1, i);
    const bool erased = area <= strip.small.min_area && !on_border;
    set_run(image.ptr<std::uint8_t>(i), j, area, erased ? BACKGROUND : value,
            image.cols);
    strip.small.clear();
    note_border_run(fill, i, j, end - 1);
    return area;
  }
  const std::int64_t area =
      fill_from_first_pixel(fill, cv::Point(j, i), end - 1);
  on_border =
      strip.borders.top.size() + strip.borders.bottom.size() != runs_before;
  on_edge =
      reaches_edge(strip, i, fill.leftmost, fill.rightmost, fill.last_row);
  return area;
}

// The strip's own pass: the threshold, then each region filled from its
// first pixel; a small region wholly inside the strip is erased at once.
__attribute__((flatten)) void label_strip(const cv::Mat& Orig_image,
                                          const ObjectLevel& level,
                                          Strip& strip) {
  threshold_picture(
      Orig_image.rowRange(strip.top, strip.top + strip.labels.rows),
      strip.labels, level);
  const int cols = strip.labels.cols;
  for (int i = 0; i < strip.labels.rows; ++i) {
    std::uint8_t* row = strip.labels.ptr<std::uint8_t>(i);
    for (int j = next_of_source(row, 0, cols, UNLABELLED_WORD); j < cols;
         j = next_of_source(row, j + 1, cols, UNLABELLED_WORD)) {
      const int end = end_of_run(row, j + 1, cols, UNLABELLED_WORD);
      bool on_border = false;
      bool on_edge = false;
      const std::int64_t area =
          fill_in_strip(strip, i, j, end, strip_value(strip.regions.size()),
                        on_border, on_edge);
      if (area > strip.small.min_area || on_border) {
        strip.regions.push_back({cv::Point(j, i), area, on_edge});
      } else {
        erase(strip.labels, strip.small);
      }
      j = end - 1;
    }
  }
}

// Regions of all strips, numbered strip after strip: in scan order of their
// first pixels. Each set of joined regions is represented by its first.
struct JoinedRegions {
  std::vector<std::size_t> parent;
  std::vector<std::int64_t> area;           // of the whole set, at its first
  std::vector<std::uint8_t> on_edge;        // of the whole set, at its first
  std::vector<int> label;                   // final value of each region
  std::vector<std::size_t> first_of_strip;  // the number of each strip's first
};

std::size_t find(JoinedRegions& joined, std::size_t r) {
  while (joined.parent[r] != r) {
    joined.parent[r] = joined.parent[joined.parent[r]];
    r = joined.parent[r];
  }
  return r;
}

void join(JoinedRegions& joined, std::size_t a, std::size_t b) {
  a = find(joined, a);
  b = find(joined, b);
  if (a == b) return;
  if (b < a) std::swap(a, b);
  joined.parent[b] = a;
  joined.area[a] += joined.area[b];
  joined.on_edge[a] = joined.on_edge[a] | joined.on_edge[b];
}

bool by_left(const BorderRun& a, const BorderRun& b) { return a.left < b.left; }

std::size_t number_of(std::size_t strip_first, const BorderRun& run) {
  return strip_first + static_cast<std::size_t>(run.region);
}

// Joins the regions of two facing rows whose runs share a column.
void join_across(JoinedRegions& joined, std::vector<BorderRun>& above,
                 std::size_t above_first, std::vector<BorderRun>& below,
                 std::size_t below_first) {
  std::sort(above.begin(), above.end(), by_left);
  std::sort(below.begin(), below.end(), by_left);
  std::size_t a = 0;
  std::size_t b = 0;
  while (a < above.size() && b < below.size()) {
    if (above[a].right < below[b].left) {
      ++a;
    } else if (below[b].right < above[a].left) {
      ++b;
    } else {
      join(joined, number_of(above_first, above[a]),
           number_of(below_first, below[b]));
      if (above[a].right < below[b].right) {
        ++a;
      } else {
        ++b;
      }
    }
  }
}

JoinedRegions join_strips(std::vector<Strip>& strips) {
  JoinedRegions joined;
  for (const Strip& strip : strips) {
    joined.first_of_strip.push_back(joined.area.size());
    for (const StripRegion& region : strip.regions) {
      joined.area.push_back(region.area);
      joined.on_edge.push_back(region.on_edge ? 1 : 0);
    }
  }
  joined.parent.resize(joined.area.size());
  std::iota(joined.parent.begin(), joined.parent.end(), std::size_t{0});
  for (std::size_t s = 0; s + 1 < strips.size(); ++s) {
    join_across(joined, strips[s].borders.bottom, joined.first_of_strip[s],
                strips[s + 1].borders.top, joined.first_of_strip[s + 1]);
  }
  return joined;
}

// Whether a joined region is counted: larger than `min_area`, then by
// the rules.
bool counted(const JoinedRegions& joined, std::size_t r, std::int64_t min_area,
             const StripRules& rules) {
  const std::int64_t area = joined.area[r];
  return area > min_area && !(rules.max_area && area > *rules.max_area) &&
         !(rules.exclude_edges && joined.on_edge[r] != 0);
}

// Numbers the joined regions counted in scan order of their first pixels,
// noting the largest area; false at a 255th where there is a limit.
bool number_regions(JoinedRegions& joined, const std::vector<Strip>& strips,
                    std::int64_t min_area, const StripRules& rules,
                    std::vector<cv::Point>& first_pixels,
                    std::int64_t& largest_area) {
  joined.label.assign(joined.area.size(), BACKGROUND);
  int next = FIRST_LABEL;
  std::size_t s = 0;
  for (std::size_t r = 0; r < joined.area.size(); ++r) {
    while (s + 1 < strips.size() && joined.first_of_strip[s + 1] <= r) ++s;
    const std::size_t root = find(joined, r);
    if (root == r && counted(joined, r, min_area, rules)) {
      if (rules.limit && next == LABEL_LIMIT) return false;
      largest_area = std::max(largest_area, joined.area[r]);
      joined.label[r] = next++;
      const StripRegion& region =
          strips[s].regions[r - joined.first_of_strip[s]];
      first_pixels.push_back(region.first + cv::Point(0, strips[s].top));
    }
    joined.label[r] = joined.label[root];
  }
  return true;
}

// Each label of the rows through `table`, eight at a time where they are
// one value, as background and a region's inside mostly are.
template <typename Label>
void map_labels(const cv::Mat& in, const Label (&table)[256], cv::Mat& out) {
  // In place, background stays as it is.
  const bool keeps_background = in.data == out.data && table[0] == 0;
  for (int i = 0; i < in.rows; ++i) {
    const std::uint8_t* from = in.ptr<std::uint8_t>(i);
    Label* to = out.ptr<Label>(i);
    int j = 0;
    for (; j + 8 <= in.cols; j += 8) {
      const std::uint64_t word = load_word(from + j);
      if (word == 0 && keeps_background) continue;
      if (word == from[j] * EVERY_BYTE_ONE) {
        std::fill(to + j, to + j + 8, table[from[j]]);
        continue;
      }
      for (int k = j; k < j + 8; ++k) to[k] = table[from[k]];
    }
    for (; j < in.cols; ++j) to[j] = table[from[j]];
  }
}

// Writes the final numbers into a strip: a table for its first regions,
// and a fill for each of the others.
void relabel_strip(Strip& strip, const int* labels) {
  std::uint8_t table[256];
  bool changes = false;
  for (int v = 0; v < 256; ++v) table[v] = static_cast<std::uint8_t>(v);
  const std::size_t numbered =
      std::min<std::size_t>(strip.regions.size(), STRIP_NUMBERS);
  for (std::size_t k = 0; k < numbered; ++k) {
    table[k + 1] = static_cast<std::uint8_t>(labels[k]);
    changes = changes || labels[k] != static_cast<int>(k + 1);
  }
  if (changes) map_labels(strip.labels, table, strip.labels);
  cv::Mat& image = strip.labels;
  for (std::size_t k = numbered; k < strip.regions.size(); ++k) {
    if (labels[k] == PENDING) continue;
    const cv::Point seed = strip.regions[k].first;
    const int right = end_of_run(image.ptr<std::uint8_t>(seed.y), seed.x + 1,
                                 image.cols, word_of(PENDING)) -
                      1;
    Fill fill =
        fill_of(image, word_of(PENDING), static_cast<std::uint8_t>(labels[k]),
                strip.queue, strip.small);
    fill_from_first_pixel(fill, seed, right);
  }
}

// The same into `wide`, the strip's rows of a label image of more than 8
// bits: its first regions through a table, each of the others by its
// runs, which a fill over PENDING in the strip's own rows finds.
template <typename Label>
void relabel_strip_wide(Strip& strip, const int* labels, cv::Mat& wide) {
  Label table[256] = {};  // background, and PENDING until filled
  const std::size_t numbered =
      std::min<std::size_t>(strip.regions.size(), STRIP_NUMBERS);
  for (std::size_t k = 0; k < numbered; ++k) {
    table[k + 1] = static_cast<Label>(labels[k]);
  }
  cv::Mat& image = strip.labels;
  map_labels(image, table, wide);
  for (std::size_t k = numbered; k < strip.regions.size(); ++k) {
    if (labels[k] == BACKGROUND) continue;  // erased: background already
    const cv::Point seed = strip.regions[k].first;
    const int right = end_of_run(image.ptr<std::uint8_t>(seed.y), seed.x + 1,
                                 image.cols, word_of(PENDING)) -
                      1;
    Fill fill =
        fill_of(image, word_of(PENDING), BACKGROUND, strip.queue, strip.small);
    // Every run noted, however large the region.
    fill.min_area = INT64_MAX;
    fill_from_first_pixel(fill, seed, right);
    for (std::size_t n = 0; n < strip.small.count; ++n) {
      const Span& span = strip.small[n];
      Label* out = wide.ptr<Label>(span.row);
      std::fill(out + span.left, out + span.right + 1,
                static_cast<Label>(labels[k]));
    }
  }
  strip.small.clear();
}

// A label image as wide as `region_count` regions need, written strip by
// strip from the strips' own 8-bit labels, which are let go of.
void relabel_strips_wide(std::vector<Strip>& strips, JoinedRegions& joined,
                         int region_count, cv::Mat& FinalLabel_image) {
  cv::Mat narrow = FinalLabel_image;
  refit_label_image(FinalLabel_image, narrow.size(),
                    CV_MAKETYPE(label_depth_for(region_count), 1));
  for_label_width(FinalLabel_image.depth(), [&](auto width) {
    using Label = decltype(width);
    for_each_strip(
        narrow.rows, static_cast<int>(strips.size()), [&](int s, StripRows r) {
          const auto strip = static_cast<std::size_t>(s);
          cv::Mat rows = FinalLabel_image.rowRange(r.top, r.bottom);
          relabel_strip_wide<Label>(
              strips[strip], joined.label.data() + joined.first_of_strip[strip],
              rows);
        });
  });
  for (Strip& strip : strips) strip.labels.release();
  keep_label_image(narrow);
}

}  // namespace

LabellingResult label_in_strips(const cv::Mat& Orig_image,
                                cv::Mat& FinalLabel_image, int strip_count,
                                const ObjectLevel& level, std::int64_t min_area,
                                std::vector<cv::Point>& first_pixels,
                                const StripRules& rules) {
  const int rows = FinalLabel_image.rows;
  strip_count = strips_over(rows, strip_count);
  std::vector<Strip> strips(static_cast<std::size_t>(strip_count),
                            Strip(min_area));
  for (int s = 0; s < strip_count; ++s) {
    Strip& strip = strips[static_cast<std::size_t>(s)];
    const StripRows r = rows_of_strip(rows, s, strip_count);
    strip.top = r.top;
    strip.labels = FinalLabel_image.rowRange(r.top, r.bottom);
    strip.top_is_border = s > 0;
    strip.bottom_is_border = s + 1 < strip_count;
    strip.first = s == 0;
    strip.last = s + 1 == strip_count;
  }
  for_each_strip(rows, strip_count, [&](int s, StripRows) {
    label_strip(Orig_image, level, strips[static_cast<std::size_t>(s)]);
  });
  JoinedRegions joined = join_strips(strips);
  first_pixels.clear();
  std::int64_t largest_area = 0;
  if (!number_regions(joined, strips, min_area, rules, first_pixels,
                      largest_area)) {
    return {LabellingOutcome::limit_reached, LABEL_LIMIT - FIRST_LABEL};
  }
  const auto region_count = static_cast<int>(first_pixels.size());
  if (region_count >= LABEL_LIMIT) {
    relabel_strips_wide(strips, joined, region_count, FinalLabel_image);
    return {LabellingOutcome::complete, region_count, largest_area};
  }
  for_each_strip(rows, strip_count, [&](int s, StripRows) {
    const auto strip = static_cast<std::size_t>(s);
    relabel_strip(strips[strip],
                  joined.label.data() + joined.first_of_strip[strip]);
  });
  return {LabellingOutcome::complete, static_cast<int>(first_pixels.size()),
          largest_area};
}

}  // namespace objcount
