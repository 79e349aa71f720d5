#include "analysis/levels/binarise.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include <opencv2/core/hal/intrin.hpp>

#include "analysis/common/image_conventions.h"

namespace objcount {

namespace {

// Red values of lanes-many pixels at once.
template <int CHANNELS>
cv::v_uint8 load_red(const std::uint8_t* pixels) {
  cv::v_uint8 c[4];
  if constexpr (CHANNELS == 1) {
    c[0] = cv::vx_load(pixels);
  } else if constexpr (CHANNELS == 2) {
    cv::v_load_deinterleave(pixels, c[0], c[1]);
  } else if constexpr (CHANNELS == 3) {
    cv::v_load_deinterleave(pixels, c[0], c[1], c[2]);
  } else {
    cv::v_load_deinterleave(pixels, c[0], c[1], c[2], c[3]);
  }
  return c[red_channel_for(CHANNELS)];
}

// The comparison gives 255 where true and 0 where not, which are the
// values of object and background; dark objects are the complement.
template <bool DARK>
cv::v_uint8 object_lanes(const cv::v_uint8& red, const cv::v_uint8& level) {
  static_assert(UNLABELLED_OBJECT == 255 && BACKGROUND == 0);
  if constexpr (DARK) {
    return red < level;
  } else {
    return red >= level;
  }
}

// One row, many pixels per step; the last few one at a time.
template <int CHANNELS, bool DARK>
void threshold_row(const std::uint8_t* orig, int cols, std::uint8_t* labels,
                   const RedLevel& level) {
  constexpr int LANES = cv::v_uint8::nlanes;
  const cv::v_uint8 threshold =
      cv::vx_setall_u8(static_cast<std::uint8_t>(level.level));
  int j = 0;
  for (; j + LANES <= cols; j += LANES) {
    const cv::v_uint8 red =
        load_red<CHANNELS>(orig + std::ptrdiff_t{CHANNELS} * j);
    cv::v_store(labels + j, object_lanes<DARK>(red, threshold));
  }
  for (; j < cols; ++j) {
    const int red = orig[CHANNELS * j + red_channel_for(CHANNELS)];
    labels[j] = is_object_red(red, level) ? UNLABELLED_OBJECT : BACKGROUND;
  }
}

template <int CHANNELS, bool DARK>
void threshold_rows_of(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                       const RedLevel& level) {
  for (int i = 0; i < Orig_image.rows; ++i) {
    threshold_row<CHANNELS, DARK>(Orig_image.ptr<std::uint8_t>(i),
                                  Orig_image.cols,
                                  FinalLabel_image.ptr<std::uint8_t>(i), level);
  }
}

template <int CHANNELS>
void threshold_rows(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                    const RedLevel& level) {
  if (level.dark) {
    threshold_rows_of<CHANNELS, true>(Orig_image, FinalLabel_image, level);
  } else {
    threshold_rows_of<CHANNELS, false>(Orig_image, FinalLabel_image, level);
  }
}

template <int CHANNELS>
void copy_red_row(const std::uint8_t* orig, int cols, std::uint8_t* red) {
  constexpr int LANES = cv::v_uint8::nlanes;
  int j = 0;
  for (; j + LANES <= cols; j += LANES) {
    cv::v_store(red + j,
                load_red<CHANNELS>(orig + std::ptrdiff_t{CHANNELS} * j));
  }
  for (; j < cols; ++j) red[j] = orig[CHANNELS * j + red_channel_for(CHANNELS)];
}

// Four counts of each value, taken in turn, so that runs of one value do
// not wait on the count they have just raised.
struct SplitCounts {
  std::uint32_t counts[4][256] = {};
};

void add_counts(const SplitCounts& split, RedHistogram& histogram) {
  for (int v = 0; v < 256; ++v) {
    histogram[static_cast<std::size_t>(v)] +=
        split.counts[0][v] + split.counts[1][v] + split.counts[2][v] +
        split.counts[3][v];
  }
}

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

template <int CHANNELS>
void copy_red_rows(const cv::Mat& Orig_image, cv::Mat& plane,
                   RedHistogram& histogram) {
  SplitCounts split;
  for (int i = 0; i < Orig_image.rows; ++i) {
    std::uint8_t* red = plane.ptr<std::uint8_t>(i);
    copy_red_row<CHANNELS>(Orig_image.ptr<std::uint8_t>(i), Orig_image.cols,
                           red);
    // The row just written is still in the nearest cache.
    count_row(red, Orig_image.cols, split);
  }
  add_counts(split, histogram);
}

}  // namespace

void threshold_red_plane(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                         const RedLevel& level) {
  if (level.nothing) {
    FinalLabel_image.setTo(BACKGROUND);
    return;
  }
  switch (Orig_image.channels()) {
    case 1:
      threshold_rows<1>(Orig_image, FinalLabel_image, level);
      break;
    case 2:
      threshold_rows<2>(Orig_image, FinalLabel_image, level);
      break;
    case 3:
      threshold_rows<3>(Orig_image, FinalLabel_image, level);
      break;
    default:
      threshold_rows<4>(Orig_image, FinalLabel_image, level);
      break;
  }
}

void copy_red_plane(const cv::Mat& Orig_image, cv::Mat& plane,
                    RedHistogram& histogram) {
  switch (Orig_image.channels()) {
    case 1:
      copy_red_rows<1>(Orig_image, plane, histogram);
      break;
    case 2:
      copy_red_rows<2>(Orig_image, plane, histogram);
      break;
    case 3:
      copy_red_rows<3>(Orig_image, plane, histogram);
      break;
    default:
      copy_red_rows<4>(Orig_image, plane, histogram);
      break;
  }
}

void count_red(const cv::Mat& Orig_image, RedHistogram& histogram) {
  // Through a few rows of red plane at a time, which stay in the cache.
  constexpr int ROWS = 64;
  cv::Mat rows(std::min(ROWS, Orig_image.rows), Orig_image.cols, CV_8UC1);
  for (int top = 0; top < Orig_image.rows; top += ROWS) {
    const int bottom = std::min(top + ROWS, Orig_image.rows);
    cv::Mat plane = rows.rowRange(0, bottom - top);
    copy_red_plane(Orig_image.rowRange(top, bottom), plane, histogram);
  }
}

}  // namespace objcount
