/*
 * Sums area, position, bounds and colour for each labelled region in one pass over the picture,
 * then turns the sums into means, a bounding box and an outline length. Each strip fills a table
 * of its own, indexed by label, and the tables are added up in strip order, so each region's first
 * pixel in scan order survives. That pixel is then handed to the outline measurement, which
 * therefore has to wait until the merge is done. Circularity is worked out separately, from a
 * finished region's area and perimeter.
 */
#include "analysis/region_measures.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "analysis/outline_length.h"
#include "analysis/strip_labelling.h"
#include "analysis/wide_labels.h"
#include "analysis/word_bytes.h"

namespace objcount {

namespace {

// One label's sums over the rows of a strip.
struct Gathered {
  std::int64_t area = 0;
  // 64 bits because coordinate sums outgrow 32: a region filling 3000 x 3000 pixels has columns
  // adding up to about 13.5 billion.
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  // The bounds start beyond any pixel on the wrong side, so the first pixel met replaces all four.
  int left = INT_MAX;
  int top = INT_MAX;
  int right = -1;
  int bottom = -1;
  std::int64_t blue = 0;
  std::int64_t green = 0;
  std::int64_t red = 0;
  cv::Point first;  // the first pixel met, in scan order
};

void add_pixel(Gathered& g, int i, int j, const std::uint8_t* colour,
               bool grey) {
  // Must come before the area is raised, since an area of 0 is what marks the first pixel.
  if (g.area == 0) g.first = {j, i};
  ++g.area;
  g.columns += j;
  g.rows += i;
  g.left = std::min(g.left, j);
  g.right = std::max(g.right, j);
  g.top = std::min(g.top, i);
  g.bottom = std::max(g.bottom, i);
  g.blue += colour[0];
  // With one or two channels, channel 0 stands for all three colours, so no read goes past a grey
  // pixel.
  g.green += colour[grey ? 0 : 1];
  g.red += colour[grey ? 0 : 2];
}

template <typename Label>
void gather_rows(const cv::Mat& labels, const cv::Mat& picture, StripRows r,
                 std::vector<Gathered>& table) {
  const int channels = picture.channels();
  const bool grey = channels < 3;
  for (int i = r.top; i < r.bottom; ++i) {
    const Label* row = labels.ptr<Label>(i);
    const std::uint8_t* pixels = picture.ptr<std::uint8_t>(i);
    for (int j = 0; j < labels.cols; ++j) {
      // Background comes in long runs: eight 8-bit labels at once.
      if constexpr (sizeof(Label) == 1) {
        while (j + 8 <= labels.cols && load_word(row + j) == 0) j += 8;
        // The skip can end exactly at the row's end, as with 16 empty columns, where row[16] would
        // lie outside the row.
        if (j >= labels.cols) break;
      }
      if (row[j] == 0) continue;
      // The label is used as an index unchecked, so none may exceed the region count the table was
      // sized for.
      add_pixel(table[static_cast<std::size_t>(row[j])], i, j,
                pixels + std::ptrdiff_t{channels} * j, grey);
    }
  }
}

void gather(const cv::Mat& labels, const cv::Mat& picture, StripRows r,
            std::vector<Gathered>& table) {
  switch (labels.depth()) {
    case CV_8U:
      gather_rows<std::uint8_t>(labels, picture, r, table);
      break;
    case CV_16U:
      gather_rows<std::uint16_t>(labels, picture, r, table);
      break;
    default:
      gather_rows<std::int32_t>(labels, picture, r, table);
      break;
  }
}

// Strips in scan order: a label's first pixel is in the first strip that
// meets it.
void add_strip(const Gathered& strip, Gathered& whole) {
  if (strip.area == 0) return;
  if (whole.area == 0) whole.first = strip.first;
  whole.area += strip.area;
  whole.columns += strip.columns;
  whole.rows += strip.rows;
  whole.left = std::min(whole.left, strip.left);
  whole.right = std::max(whole.right, strip.right);
  whole.top = std::min(whole.top, strip.top);
  whole.bottom = std::max(whole.bottom, strip.bottom);
  whole.blue += strip.blue;
  whole.green += strip.green;
  whole.red += strip.red;
}

RegionMeasures measures_of(const Gathered& g) {
  RegionMeasures m;
  m.area = g.area;
  // A label without pixels keeps the default measures, as its means would divide by zero.
  if (g.area == 0) return m;
  const auto area = static_cast<double>(g.area);
  m.x = static_cast<double>(g.columns) / area;
  m.y = static_cast<double>(g.rows) / area;
  // Both bounds are inside the region, hence the 1 added: columns 3 to 5 make a width of 3.
  m.box = {g.left, g.top, g.right - g.left + 1, g.bottom - g.top + 1};
  m.blue = static_cast<double>(g.blue) / area;
  m.green = static_cast<double>(g.green) / area;
  m.red = static_cast<double>(g.red) / area;
  return m;
}

std::vector<Gathered> gather_in_strips(const cv::Mat& labels,
                                       const cv::Mat& picture, int region_count,
                                       int strips) {
  // One entry more than there are regions, so that label k sits at index k; entry 0, the
  // background's, stays empty.
  const std::size_t entries = static_cast<std::size_t>(region_count) + 1;
  const int count = strips_for_tables(strips, entries, sizeof(Gathered));
  std::vector<std::vector<Gathered>> tables(static_cast<std::size_t>(count),
                                            std::vector<Gathered>(entries));
  for_each_strip(labels.rows, count, [&](int s, StripRows r) {
    gather(labels, picture, r, tables[static_cast<std::size_t>(s)]);
  });
  std::vector<Gathered> whole(entries);
  for (const std::vector<Gathered>& table : tables) {
    for (std::size_t k = 0; k < entries; ++k) add_strip(table[k], whole[k]);
  }
  return whole;
}

}  // namespace

std::vector<RegionMeasures> measure_regions(const cv::Mat& FinalLabel_image,
                                            const cv::Mat& Orig_image,
                                            int region_count, int strips) {
  const std::vector<Gathered> whole =
      gather_in_strips(FinalLabel_image, Orig_image, region_count, strips);
  std::vector<RegionMeasures> measures(static_cast<std::size_t>(region_count));
  cv::parallel_for_(cv::Range(0, region_count), [&](const cv::Range& range) {
    for (int k = range.start; k < range.end; ++k) {
      // Results count from 0 and labels from 1: measures[0] belongs to label 1.
      const Gathered& g = whole[static_cast<std::size_t>(k) + 1];
      RegionMeasures& m = measures[static_cast<std::size_t>(k)];
      m = measures_of(g);
      if (g.area > 0) {
        m.perimeter = outline_length(FinalLabel_image, k + 1, g.first);
      }
    }
  });
  return measures;
}

double circularity(const RegionMeasures& region) {
  // Without an outline length the region counts as fully round, and the division below is avoided.
  if (region.perimeter <= 0) return 1;
  const double c = 4 * M_PI * static_cast<double>(region.area) /
                   (region.perimeter * region.perimeter);
  // On small regions the ratio can pass 1: area 4 with perimeter 7 gives about 1.03, returned as
  // 1. A 10 x 10 square with perimeter 40 gives about 0.79.
  return std::min(1.0, c);
}

}  // namespace objcount
