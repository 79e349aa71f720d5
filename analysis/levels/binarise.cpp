/*
 * Turns a picture of 8-bit or 16-bit components into an image of object and background, and counts
 * pixel values into histograms. Thresholding picks its path from the outside in: first the level's
 * special cases, then component width, channel count and dark or light, which become template
 * arguments so that the row loops need not test them. A row is compared directly when one
 * component holds the value; otherwise the value is computed first. Counting goes through rows of
 * computed values in the same way. The strip versions run the same functions on ranges of rows,
 * with a histogram for each strip, added up at the end.
 */
#include "analysis/levels/binarise.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <opencv2/core/hal/intrin.hpp>

#include "analysis/common/image_conventions.h"
#include "analysis/common/pixel_layout.h"
#include "analysis/common/strips.h"

namespace objcount {

namespace {

// One component of lanes-many pixels at once: `component` of blue, green,
// red (and alpha), the first of one or two channels.
template <int CHANNELS>
cv::v_uint8 load_component(const std::uint8_t* pixels, int component) {
  cv::v_uint8 c[4];
  load_lanes<CHANNELS>(pixels, c);
  return c[CHANNELS < 3 ? 0 : component];
}

// The comparison gives 255 where true and 0 where not, which are the
// values of object and background; dark objects are the complement.
template <bool DARK>
cv::v_uint8 object_lanes(const cv::v_uint8& value, const cv::v_uint8& level) {
  static_assert(UNLABELLED_OBJECT == 255 && BACKGROUND == 0);
  if constexpr (DARK) {
    return value < level;
  } else {
    return value >= level;
  }
}

// One row, many pixels per step; the last few one at a time.
template <int CHANNELS, bool DARK>
void threshold_row(const std::uint8_t* orig, int cols, int component,
                   std::uint8_t* labels, const ObjectLevel& level) {
  constexpr int LANES = cv::v_uint8::nlanes;
  const cv::v_uint8 threshold =
      cv::vx_setall_u8(static_cast<std::uint8_t>(level.level));
  int j = 0;
  for (; j + LANES <= cols; j += LANES) {
    const cv::v_uint8 value = load_component<CHANNELS>(
        orig + std::ptrdiff_t{CHANNELS} * j, component);
    // The lanes are loaded before this store and each step stays within its own columns, so with
    // one channel `labels` may be `orig` itself, as threshold_computed_row passes it.
    cv::v_store(labels + j, object_lanes<DARK>(value, threshold));
  }
  // Takes the columns that do not fill a register: with 16 lanes and 35 columns the loop above
  // covers 0 to 31 and this one 32 to 34.
  for (; j < cols; ++j) {
    const int value = orig[CHANNELS * j + (CHANNELS < 3 ? 0 : component)];
    labels[j] = is_object_value(value, level) ? UNLABELLED_OBJECT : BACKGROUND;
  }
}

// Each row's values written into its row of labels, then thresholded
// there.
template <bool DARK>
void threshold_computed_row(const std::uint8_t* orig, int cols, int channels,
                            std::uint8_t* labels, const ObjectLevel& level) {
  if (is_stain(level.value.channel)) {
    stain_threshold_row(orig, cols, channels, stain_of(level.value.channel),
                        level.level, DARK, labels);
    return;
  }
  values_of_row(orig, cols, channels, level.value, labels);
  // The row now holds one value for each pixel, hence one channel and component 0 whatever the
  // picture has.
  threshold_row<1, DARK>(labels, cols, 0, labels, level);
}

// Only the range decides here: the level's number and its dark flag are not passed on.
template <typename Component>
void threshold_in_range(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                        const ColourRange& range) {
  for (int i = 0; i < Orig_image.rows; ++i) {
    in_range_row(Orig_image.ptr<Component>(i), Orig_image.cols,
                 Orig_image.channels(), range,
                 FinalLabel_image.ptr<std::uint8_t>(i));
  }
}

// 16-bit components, many a step: the comparison's 0xFFFF narrows to
// 255.
template <int CHANNELS, bool DARK>
void threshold_row(const std::uint16_t* orig, int cols, int component,
                   std::uint8_t* labels, const ObjectLevel& level) {
  constexpr int LANES = cv::v_uint16::nlanes;
  const int at = CHANNELS < 3 ? 0 : component;
  // The cast keeps the low 16 bits, so a level of 65536 would become 0 here. The register loop is
  // skipped for such a level, and the loop over single pixels hands the whole level to
  // is_object_value.
  const cv::v_uint16 threshold =
      cv::vx_setall_u16(static_cast<std::uint16_t>(level.level));
  auto object = [&](const std::uint16_t* pixels) {
    cv::v_uint16 c[4];
    load_lanes<CHANNELS>(pixels, c);
    if constexpr (DARK) {
      return c[at] < threshold;
    } else {
      return c[at] >= threshold;
    }
  };
  int j = 0;
  // A level beyond 16 bits is met by no value.
  if (level.level <= 65535) {
    // Two registers of 16-bit lanes fill one of 8-bit labels, so with 8 lanes a step takes 16
    // pixels.
    for (; j + 2 * LANES <= cols; j += 2 * LANES) {
      const cv::v_uint16 low = object(orig + std::ptrdiff_t{CHANNELS} * j);
      const cv::v_uint16 high =
          object(orig + std::ptrdiff_t{CHANNELS} * (j + LANES));
      // The pack saturates, so 0xFFFF becomes 255 and 0 stays 0; `low` goes first to keep the
      // labels in column order.
      cv::v_store(labels + j, cv::v_pack(low, high));
    }
  }
  for (; j < cols; ++j) {
    const int value = orig[std::ptrdiff_t{CHANNELS} * j + at];
    labels[j] = is_object_value(value, level) ? UNLABELLED_OBJECT : BACKGROUND;
  }
}

// A value computed from several 16-bit components: a row of values for
// each thread, kept from row to row, then thresholded.
template <bool DARK>
void threshold_computed_row(const std::uint16_t* orig, int cols, int channels,
                            std::uint8_t* labels, const ObjectLevel& level) {
  if (is_stain(level.value.channel)) {
    wide_stain_threshold_row(orig, cols, channels,
                             stain_of(level.value.channel), level.level, DARK,
                             labels);
    return;
  }
  // Strips may run on several threads at once, so a shared row would be overwritten by another
  // strip.
  thread_local std::vector<std::uint16_t> values;
  values.resize(static_cast<std::size_t>(cols));
  values_of_row(orig, cols, channels, level.value, values.data());
  threshold_row<1, DARK>(values.data(), cols, 0, labels, level);
}

template <typename Component, int CHANNELS, bool DARK>
void threshold_rows_of(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                       const ObjectLevel& level) {
  // A negative component means that no single one holds the value, so each row's values have to be
  // computed before they are compared.
  const int component = component_read(level.value, CHANNELS);
  for (int i = 0; i < Orig_image.rows; ++i) {
    const Component* orig = Orig_image.ptr<Component>(i);
    std::uint8_t* labels = FinalLabel_image.ptr<std::uint8_t>(i);
    if (component < 0) {
      threshold_computed_row<DARK>(orig, Orig_image.cols, CHANNELS, labels,
                                   level);
    } else {
      threshold_row<CHANNELS, DARK>(orig, Orig_image.cols, component, labels,
                                    level);
    }
  }
}

template <typename Component>
void threshold_rows(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                    const ObjectLevel& level) {
  // Turns the channel count known at run time into a constant the row templates can take; the
  // branch on `dark` below does the same for the direction of the comparison.
  for_channel_count(Orig_image.channels(), [&](auto c) {
    constexpr int CHANNELS = decltype(c)::value;
    if (level.dark) {
      threshold_rows_of<Component, CHANNELS, true>(Orig_image, FinalLabel_image,
                                                   level);
    } else {
      threshold_rows_of<Component, CHANNELS, false>(Orig_image,
                                                    FinalLabel_image, level);
    }
  });
}

// Each 16-bit value counted, through a row of values kept for each thread.
void count_wide_values(const cv::Mat& Orig_image, const PixelValue& value,
                       ValueHistogram& histogram) {
  thread_local std::vector<std::uint16_t> values;
  values.resize(static_cast<std::size_t>(Orig_image.cols));
  for (int i = 0; i < Orig_image.rows; ++i) {
    values_of_row(Orig_image.ptr<std::uint16_t>(i), Orig_image.cols,
                  Orig_image.channels(), value, values.data());
    // The value is the index, with no check, so the histogram must already have 65536 entries;
    // count_values sees to that.
    for (const std::uint16_t v : values) ++histogram[v];
  }
}

// Four counts of each value, taken in turn, so that runs of one value do
// not wait on the count they have just raised.
struct SplitCounts {
  std::uint32_t counts[4][256] = {};
};

void add_counts(const SplitCounts& split, ValueHistogram& histogram) {
  // Counts already there are kept and added to, which lets count_values call this once for each
  // block of rows. A histogram longer than 256 would be cut.
  histogram.resize(256, 0);
  for (int v = 0; v < 256; ++v) {
    histogram[static_cast<std::size_t>(v)] +=
        split.counts[0][v] + split.counts[1][v] + split.counts[2][v] +
        split.counts[3][v];
  }
}

// Nine pixels of value 7 raise counts[0][7] three times and the other three twice each: two steps
// of four, then the last pixel into the first table.
void count_row(const std::uint8_t* red, int cols, SplitCounts& split) {
  int j = 0;
  for (; j + 4 <= cols; j += 4) {
    ++split.counts[0][red[j]];
    ++split.counts[1][red[j + 1]];
    ++split.counts[2][red[j + 2]];
    ++split.counts[3][red[j + 3]];
  }
  for (; j < cols; ++j) ++split.counts[0][red[j]];
}

void copy_value_rows(const cv::Mat& Orig_image, const PixelValue& value,
                     cv::Mat& plane, ValueHistogram& histogram) {
  // One set of tables serves all the rows and is added to the histogram once, after the last.
  SplitCounts split;
  for (int i = 0; i < Orig_image.rows; ++i) {
    std::uint8_t* values = plane.ptr<std::uint8_t>(i);
    values_of_row(Orig_image.ptr<std::uint8_t>(i), Orig_image.cols,
                  Orig_image.channels(), value, values);
    // The row just written is still in the nearest cache.
    count_row(values, Orig_image.cols, split);
  }
  add_counts(split, histogram);
}

}  // namespace

// Nothing is allocated here: the label image must already have the picture's rows and columns in
// one 8-bit channel. Any depth other than CV_16U is read as 8-bit components.
void threshold_picture(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                       const ObjectLevel& level) {
  if (level.nothing) {
    FinalLabel_image.setTo(BACKGROUND);
    return;
  }
  const bool wide = Orig_image.depth() == CV_16U;
  // Tested before the level is compared, since a range has its own bounds.
  if (is_range(level.value)) {
    if (wide) {
      threshold_in_range<std::uint16_t>(Orig_image, FinalLabel_image,
                                        level.value.range);
    } else {
      threshold_in_range<std::uint8_t>(Orig_image, FinalLabel_image,
                                       level.value.range);
    }
  } else if (wide) {
    threshold_rows<std::uint16_t>(Orig_image, FinalLabel_image, level);
  } else {
    threshold_rows<std::uint8_t>(Orig_image, FinalLabel_image, level);
  }
}

void threshold_in_strips(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                         const ObjectLevel& level, int strips) {
  for_each_strip(Orig_image.rows, strips, [&](int, StripRows r) {
    // A header on the same pixels, so what is written to it lands in FinalLabel_image. It needs a
    // name because threshold_picture takes a non-const reference.
    cv::Mat part = FinalLabel_image.rowRange(r.top, r.bottom);
    threshold_picture(Orig_image.rowRange(r.top, r.bottom), part, level);
  });
}

// Reads 8-bit components only, into a plane that must already be allocated; count_values sends
// 16-bit pictures another way.
void copy_value_plane(const cv::Mat& Orig_image, const PixelValue& value,
                      cv::Mat& plane, ValueHistogram& histogram) {
  copy_value_rows(Orig_image, value, plane, histogram);
}

void count_values(const cv::Mat& Orig_image, const PixelValue& value,
                  ValueHistogram& histogram) {
  if (Orig_image.depth() == CV_16U) {
    histogram.resize(65536, 0);
    count_wide_values(Orig_image, value, histogram);
    return;
  }
  // Through a few rows of values at a time, which stay in the cache.
  constexpr int ROWS = 64;
  cv::Mat rows(std::min(ROWS, Orig_image.rows), Orig_image.cols, CV_8UC1);
  // A picture of 150 rows is taken as rows 0 to 63, 64 to 127 and 128 to 149, the last block using
  // just 22 rows of the buffer. With no rows the loop does not run and the histogram keeps the
  // size it came with.
  for (int top = 0; top < Orig_image.rows; top += ROWS) {
    const int bottom = std::min(top + ROWS, Orig_image.rows);
    cv::Mat plane = rows.rowRange(0, bottom - top);
    copy_value_plane(Orig_image.rowRange(top, bottom), value, plane, histogram);
  }
}

// Parts may differ in length: the sum grows to the longest, and a part left empty adds nothing.
ValueHistogram sum_of(const std::vector<ValueHistogram>& histograms) {
  ValueHistogram histogram;
  for (const ValueHistogram& part : histograms) {
    histogram.resize(std::max(histogram.size(), part.size()), 0);
    for (std::size_t v = 0; v < part.size(); ++v) histogram[v] += part[v];
  }
  return histogram;
}

ValueHistogram count_values_in_strips(const cv::Mat& Orig_image,
                                      const PixelValue& value, int strips) {
  // Made in full before the strips start, so that each one counts into its own element without
  // locks and no element moves meanwhile.
  std::vector<ValueHistogram> histograms(static_cast<std::size_t>(strips));
  for_each_strip(Orig_image.rows, strips, [&](int s, StripRows r) {
    count_values(Orig_image.rowRange(r.top, r.bottom), value,
                 histograms[static_cast<std::size_t>(s)]);
  });
  return sum_of(histograms);
}

}  // namespace objcount
