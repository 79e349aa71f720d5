#include "analysis/measures/centroids.h"

#include <cstdint>

#include "analysis/common/word_bytes.h"

namespace objcount {

namespace {

const cv::Vec3b GREEN(0, 255, 0);

void add_pixels(LabelSums& s, std::int64_t count, std::int64_t column_sum,
                int i) {
  s.area += count;
  s.columns += column_sum;
  s.rows += count * i;
}

// Eight label bytes are taken at once. Most words hold background and at
// most one label, which is added without looking at single bytes.
//
// Multiplying flags f_k (byte k) by this puts the sum of k * f_k in the top
// byte.
constexpr std::uint64_t POSITION_WEIGHTS = 0x0001020304050607ULL;

// Adds the labels of eight pixels from column j on; false when they hold
// more than one label, which is left to the caller.
bool add_word(std::uint64_t word, int i, int j, LabelSums* sums) {
  if (word == 0) return true;
  const std::uint64_t labelled = nonzero_byte_flags(word);
  const auto v =
      static_cast<std::uint8_t>(word >> (8 * first_nonzero_byte(labelled)));
  if (word != (v * EVERY_BYTE_ONE & spread_flags(labelled))) return false;
  const std::int64_t count = __builtin_popcountll(labelled);
  const auto offsets =
      static_cast<std::int64_t>((labelled * POSITION_WEIGHTS) >> 56);
  add_pixels(sums[v], count, count * j + offsets, i);
  return true;
}

// Adds every labelled pixel of the row to its label's sums.
void add_row(const std::uint8_t* row, int i, int cols, LabelSums* sums) {
  int j = 0;
  for (; j + 8 <= cols; j += 8) {
    if (add_word(load_word(row + j), i, j, sums)) continue;
    for (int k = j; k < j + 8; ++k) add_pixels(sums[row[k]], 1, k, i);
  }
  for (; j < cols; ++j) add_pixels(sums[row[j]], 1, j, i);
}

}  // namespace

void add_label_sums(const cv::Mat& FinalLabel_image, int top, int bottom,
                    SumsTable& sums) {
  for (int i = top; i < bottom; ++i) {
    add_row(FinalLabel_image.ptr<std::uint8_t>(i), i, FinalLabel_image.cols,
            sums);
  }
}

void add_sums_of(const SumsTable& strip, SumsTable& sums) {
  for (int k = 0; k < 256; ++k) {
    sums[k].area += strip[k].area;
    sums[k].columns += strip[k].columns;
    sums[k].rows += strip[k].rows;
  }
}

// The integer quotient is the exact mean, truncated. (Why it equals the
// truncated moment quotients is shown beside the moment-based oracle of
// the tests.)
void centroids_from_sums(const LabelSums* sums, int region_count,
                         cv::Point* Gravity) {
  for (int k = FIRST_LABEL; k <= region_count; ++k) {
    // Integer division truncates toward zero: the fraction is dropped.
    Gravity[k].x = static_cast<int>(sums[k].columns / sums[k].area);
    Gravity[k].y = static_cast<int>(sums[k].rows / sums[k].area);
  }
}

void measure_centroids(const cv::Mat& FinalLabel_image, int region_count,
                       GravityTable& Gravity) {
  SumsTable sums;
  add_label_sums(FinalLabel_image, 0, FinalLabel_image.rows, sums);
  centroids_from_sums(sums, region_count, Gravity);
}

void draw_centroid_marks(cv::Mat& Result_image, const cv::Point* Gravity,
                         int region_count) {
  const cv::Rect inside(0, 0, Result_image.cols, Result_image.rows);
  for (int k = FIRST_LABEL; k <= region_count; ++k) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const cv::Point p(Gravity[k].x + dx, Gravity[k].y + dy);
        if (inside.contains(p)) Result_image.at<cv::Vec3b>(p) = GREEN;
      }
    }
  }
}

}  // namespace objcount
