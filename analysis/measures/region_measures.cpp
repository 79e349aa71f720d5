#include "analysis/measures/region_measures.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include <opencv2/core/hal/intrin.hpp>

#include "analysis/common/label_widths.h"
#include "analysis/common/parallel_pieces.h"
#include "analysis/common/strips.h"
#include "analysis/common/word_bytes.h"
#include "analysis/measures/outline_length.h"

namespace objcount {

namespace {

// Adds the components of `count` pixels to blue, green, red; a grey
// picture's level to all three. Three 8-bit channels go many pixels a
// step.
template <typename Component>
void add_colours(const Component* pixel, int count, int channels,
                 std::int64_t (&sums)[3]) {
  int j = 0;
  if (channels < 3) {
    for (; j < count; ++j, pixel += channels) sums[0] += pixel[0];
    sums[1] = sums[2] = sums[0];
    return;
  }
  if constexpr (sizeof(Component) == 1) {
    if (channels == 3) {
      constexpr int LANES = cv::v_uint8::nlanes;
      constexpr std::ptrdiff_t STEP = std::ptrdiff_t{3} * LANES;
      for (; j + LANES <= count; j += LANES, pixel += STEP) {
        cv::v_uint8 blue, green, red;
        cv::v_load_deinterleave(pixel, blue, green, red);
        sums[0] += cv::v_reduce_sum(blue);
        sums[1] += cv::v_reduce_sum(green);
        sums[2] += cv::v_reduce_sum(red);
      }
    }
  }
  for (; j < count; ++j, pixel += channels) {
    sums[0] += pixel[0];
    sums[1] += pixel[1];
    sums[2] += pixel[2];
  }
}

// Adds the span of columns from .. to-1 of row i, all of the label.
void add_span(Gathered& g, int i, int from, int to) {
  if (g.box.area == 0) g.first = {from, i};
  const std::int64_t count = to - from;
  add_run(g.box, i, from, to);
  g.columns += count * (from + to - 1) / 2;
  g.rows += count * i;
}

// Adds `count` values.
template <typename Component>
void add_values(Gathered& g, const Component* values, int count) {
  std::int64_t sum = 0;
  int least = g.value_min;
  int most = g.value_max;
  for (int j = 0; j < count; ++j) {
    sum += values[j];
    least = std::min<int>(least, values[j]);
    most = std::max<int>(most, values[j]);
  }
  g.value_sum += sum;
  g.value_min = least;
  g.value_max = most;
}

// The pixels of a row of the picture and their values.
template <typename Component>
struct PixelsOfRow {
  const Component* pixels;
  const Component* values;
};
using RowPixels = PixelsOfRow<std::uint8_t>;

// Adds the run of the label's pixels on row i, columns from .. to-1.
template <typename Component>
void add_run(Gathered& g, int i, int from, int to,
             const PixelsOfRow<Component>& row, int channels) {
  add_span(g, i, from, to);
  add_values(g, row.values + from, to - from);
  const Component* pixels = row.pixels;
  std::int64_t sums[3] = {0, 0, 0};
  add_colours(pixels + std::ptrdiff_t{channels} * from, to - from, channels,
              sums);
  g.blue += sums[0];
  g.green += sums[1];
  g.red += sums[2];
}

// Columns from .. to-1 of one row, a run of one label at a time.
template <typename Label, typename Component>
void gather_runs(const Label* row, const PixelsOfRow<Component>& pixels, int i,
                 int from, int to, int channels, GatherTable& table) {
  int j = from;
  while (j < to) {
    // Background comes in long runs: eight 8-bit labels at once.
    if constexpr (sizeof(Label) == 1) {
      while (j + 8 <= to && load_word(row + j) == 0) j += 8;
      if (j >= to) break;
    }
    const Label label = row[j];
    const int start = j;
    if constexpr (sizeof(Label) == 1) {
      const std::uint64_t same = label * EVERY_BYTE_ONE;
      while (j + 8 <= to && load_word(row + j) == same) j += 8;
    }
    while (j < to && row[j] == label) ++j;
    if (label != 0) {
      add_run(table[static_cast<std::size_t>(label)], i, start, j, pixels,
              channels);
    }
  }
}

constexpr int LANES = cv::v_uint8::nlanes;
constexpr int WIDE_LANES = cv::v_uint16::nlanes;

// A block of LANES pixels of three channels is 3 x LANES bytes, which
// widen into six vectors of 16-bit lanes; the channel of each lane is
// fixed by its place in the block. Masks of those lanes, by channel.
struct ChannelLanes {
  cv::v_uint16 masks[6][3];
};

ChannelLanes channel_lanes() {
  ChannelLanes lanes;
  for (int v = 0; v < 6; ++v) {
    for (int c = 0; c < 3; ++c) {
      std::uint16_t mask[WIDE_LANES];
      for (int k = 0; k < WIDE_LANES; ++k) {
        const int byte = v * WIDE_LANES + k;
        mask[k] = byte % 3 == c ? 0xFFFF : 0;
      }
      lanes.masks[v][c] = cv::vx_load(mask);
    }
  }
  return lanes;
}

// Blocks of one label, side by side in a row and wholly that label,
// their bytes summed lane by lane: a big region's inside costs a few
// additions a block. At most 256 blocks, so that no lane overflows.
struct WholeBlocks {
  std::uint8_t label = 0;  // none
  int from = 0;            // the first block's column
  int blocks = 0;
  cv::v_uint16 sums[6];
};
constexpr int MOST_WHOLE_BLOCKS = 256;

void add_whole_block(WholeBlocks& whole, const std::uint8_t* pixels) {
  for (std::size_t v = 0; v < 3; ++v) {
    cv::v_uint16 low, high;
    cv::v_expand(cv::vx_load(pixels + v * LANES), low, high);
    whole.sums[2 * v] += low;
    whole.sums[2 * v + 1] += high;
  }
  ++whole.blocks;
}

void flush_whole_blocks(WholeBlocks& whole, int i, const ChannelLanes& lanes,
                        const std::uint8_t* values, GatherTable& table) {
  if (whole.blocks == 0) return;
  Gathered& g = table[whole.label];
  add_span(g, i, whole.from, whole.from + whole.blocks * LANES);
  add_values(g, values + whole.from, whole.blocks * LANES);
  std::int64_t sums[3] = {0, 0, 0};
  for (int v = 0; v < 6; ++v) {
    for (int c = 0; c < 3; ++c) {
      sums[c] += cv::v_reduce_sum(whole.sums[v] & lanes.masks[v][c]);
    }
    whole.sums[v] = cv::vx_setzero_u16();
  }
  g.blue += sums[0];
  g.green += sums[1];
  g.red += sums[2];
  whole.blocks = 0;
}

// A block that holds background and one label.
void add_block_of_one(const cv::v_uint8& mine, unsigned labelled, int i, int j,
                      const std::uint8_t* pixels, const std::uint8_t* values,
                      Gathered& g) {
  static const cv::v_uint8 numbers = [] {
    std::uint8_t lane[LANES];
    for (int k = 0; k < LANES; ++k) lane[k] = static_cast<std::uint8_t>(k);
    return cv::vx_load(lane);
  }();
  const int first = __builtin_ctz(labelled);
  const int count = __builtin_popcount(labelled);
  if (g.box.area == 0) g.first = {j + first, i};
  stretch(g.box, i, j + first, j + 32 - __builtin_clz(labelled));
  g.box.area += count;
  g.columns += std::int64_t{count} * j + cv::v_reduce_sum(numbers & mine);
  g.rows += std::int64_t{count} * i;
  cv::v_uint8 blue, green, red;
  cv::v_load_deinterleave(pixels, blue, green, red);
  g.blue += cv::v_reduce_sum(blue & mine);
  g.green += cv::v_reduce_sum(green & mine);
  g.red += cv::v_reduce_sum(red & mine);
  const cv::v_uint8 value = cv::vx_load(values);
  g.value_sum += cv::v_reduce_sum(value & mine);
  g.value_min = std::min<int>(g.value_min, cv::v_reduce_min(value | ~mine));
  g.value_max = std::max<int>(g.value_max, cv::v_reduce_max(value & mine));
}

// A row of 8-bit labels over three channels, a block of LANES pixels a
// step where it holds background and at most one label, as most do; the
// others a run at a time.
void gather_lanes(const std::uint8_t* row, const RowPixels& row_pixels, int i,
                  int cols, GatherTable& table) {
  const std::uint8_t* pixels = row_pixels.pixels;
  const std::uint8_t* values = row_pixels.values;
  static const ChannelLanes lanes = channel_lanes();
  const cv::v_uint8 background = cv::vx_setzero_u8();
  WholeBlocks whole;
  for (cv::v_uint16& sum : whole.sums) sum = cv::vx_setzero_u16();
  int j = 0;
  for (; j + LANES <= cols; j += LANES) {
    const std::uint8_t* block = pixels + std::ptrdiff_t{3} * j;
    const cv::v_uint8 labels = cv::vx_load(row + j);
    const std::uint8_t label = row[j];
    if (label != 0 && cv::v_check_all(labels == cv::vx_setall_u8(label))) {
      if (whole.blocks == 0 || whole.label != label ||
          whole.from + whole.blocks * LANES != j ||
          whole.blocks == MOST_WHOLE_BLOCKS) {
        flush_whole_blocks(whole, i, lanes, values, table);
        whole.label = label;
        whole.from = j;
      }
      add_whole_block(whole, block);
      continue;
    }
    flush_whole_blocks(whole, i, lanes, values, table);
    const auto labelled =
        static_cast<unsigned>(cv::v_signmask(labels != background));
    if (labelled == 0) continue;
    const std::uint8_t one = row[j + __builtin_ctz(labelled)];
    const cv::v_uint8 mine = labels == cv::vx_setall_u8(one);
    if (static_cast<unsigned>(cv::v_signmask(mine)) != labelled) {
      gather_runs(row, row_pixels, i, j, j + LANES, 3, table);
    } else {
      add_block_of_one(mine, labelled, i, j, block, values + j, table[one]);
    }
  }
  flush_whole_blocks(whole, i, lanes, values, table);
  gather_runs(row, row_pixels, i, j, cols, 3, table);
}

// A row of values for each thread is kept from row to row; three 8-bit
// channels under 8-bit labels go a block of pixels a step.
template <typename Label, typename Component>
void gather_strip(const cv::Mat& labels, const cv::Mat& picture,
                  const PixelValue& value, StripRows r, GatherTable& table) {
  const int channels = picture.channels();
  thread_local std::vector<Component> values;
  values.resize(static_cast<std::size_t>(labels.cols));
  for (int i = r.top; i < r.bottom; ++i) {
    const Label* row = labels.ptr<Label>(i);
    const Component* pixels = picture.ptr<Component>(i);
    values_of_row(pixels, labels.cols, channels, value, values.data());
    const PixelsOfRow<Component> row_pixels{pixels, values.data()};
    if constexpr (sizeof(Label) == 1 && sizeof(Component) == 1) {
      if (channels == 3) {
        gather_lanes(row, row_pixels, i, labels.cols, table);
        continue;
      }
    }
    gather_runs(row, row_pixels, i, 0, labels.cols, channels, table);
  }
}

}  // namespace

void gather_rows(const cv::Mat& FinalLabel_image, const cv::Mat& Orig_image,
                 const PixelValue& value, int top, int bottom,
                 GatherTable& table) {
  const StripRows r{top, bottom};
  for_label_width(FinalLabel_image.depth(), [&](auto label) {
    using Label = decltype(label);
    if (Orig_image.depth() == CV_16U) {
      gather_strip<Label, std::uint16_t>(FinalLabel_image, Orig_image, value, r,
                                         table);
    } else {
      gather_strip<Label, std::uint8_t>(FinalLabel_image, Orig_image, value, r,
                                        table);
    }
  });
}

namespace {

// Strips in scan order: a label's first pixel is in the first strip that
// meets it.
void add_strip(const Gathered& strip, Gathered& whole) {
  if (strip.box.area == 0) return;
  if (whole.box.area == 0) whole.first = strip.first;
  take_in(whole.box, strip.box);
  whole.columns += strip.columns;
  whole.rows += strip.rows;
  whole.blue += strip.blue;
  whole.green += strip.green;
  whole.red += strip.red;
  whole.value_sum += strip.value_sum;
  whole.value_min = std::min(whole.value_min, strip.value_min);
  whole.value_max = std::max(whole.value_max, strip.value_max);
}

RegionMeasures measures_of(const Gathered& g) {
  RegionMeasures m;
  m.area = g.box.area;
  if (g.box.area == 0) return m;
  const auto area = static_cast<double>(g.box.area);
  m.x = static_cast<double>(g.columns) / area;
  m.y = static_cast<double>(g.rows) / area;
  m.box = rect_of(g.box);
  m.blue = static_cast<double>(g.blue) / area;
  m.green = static_cast<double>(g.green) / area;
  m.red = static_cast<double>(g.red) / area;
  m.value_mean = static_cast<double>(g.value_sum) / area;
  m.value_min = g.value_min;
  m.value_max = g.value_max;
  m.value_sum = g.value_sum;
  return m;
}

}  // namespace

std::vector<RegionMeasures> measures_from(
    const std::vector<GatherTable>& strips, const cv::Mat& FinalLabel_image,
    int region_count) {
  const std::size_t entries = static_cast<std::size_t>(region_count) + 1;
  std::vector<Gathered> whole(entries);
  for (const GatherTable& table : strips) {
    for (std::size_t k = 0; k < entries; ++k) add_strip(table[k], whole[k]);
  }
  std::vector<RegionMeasures> measures(static_cast<std::size_t>(region_count));
  // Enough pieces for the threads that finish early to take on more.
  constexpr int MEASURE_PIECES = 64;
  for_each_piece(
      cv::Range(0, region_count), MEASURE_PIECES, [&](int first, int end) {
        for (int k = first; k < end; ++k) {
          const Gathered& g = whole[static_cast<std::size_t>(k) + 1];
          RegionMeasures& m = measures[static_cast<std::size_t>(k)];
          m = measures_of(g);
          if (g.box.area > 0) {
            m.perimeter = outline_length(FinalLabel_image, k + 1, g.first);
          }
        }
      });
  return measures;
}

std::vector<GatherTable> gather_tables(int strips, int region_count) {
  return std::vector<GatherTable>(
      static_cast<std::size_t>(strips),
      GatherTable(static_cast<std::size_t>(region_count) + 1));
}

std::vector<RegionMeasures> measure_regions(const cv::Mat& FinalLabel_image,
                                            const cv::Mat& Orig_image,
                                            const PixelValue& value,
                                            int region_count, int strips) {
  strips = strips_over(FinalLabel_image.rows, strips);
  const std::size_t entries = static_cast<std::size_t>(region_count) + 1;
  std::vector<GatherTable> tables = gather_tables(
      strips_for_tables(strips, entries, sizeof(Gathered)), region_count);
  for_each_strip(FinalLabel_image.rows, static_cast<int>(tables.size()),
                 [&](int s, StripRows r) {
                   gather_rows(FinalLabel_image, Orig_image, value, r.top,
                               r.bottom, tables[static_cast<std::size_t>(s)]);
                 });
  return measures_from(tables, FinalLabel_image, region_count);
}

double circularity(const RegionMeasures& region) {
  if (region.perimeter <= 0) return 1;
  const double c = 4 * M_PI * static_cast<double>(region.area) /
                   (region.perimeter * region.perimeter);
  return std::min(1.0, c);
}

}  // namespace objcount
