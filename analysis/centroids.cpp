#include "analysis/centroids.h"

#include <cstring>

namespace objcount {

namespace {

const cv::Vec3b GREEN(0, 255, 0);

// Area and sums of columns and rows of one label's pixels.
//
// The reader accepts at most 2^30 pixels and 2^20 columns, so a sum of
// columns stays below 2^30 * 2^20 = 2^50 and 64 bits never overflow. The
// integer quotient is the exact mean, truncated. The same centre taken from
// the moments of a one-label mask, m10 / m00 with weights 255, is a double
// quotient of 255 * sum and 255 * area; while 255 * sum is below 2^53 (any
// picture up to 65536 columns wide) both are exact, and a mean just below an
// integer q lies at least 1 / area >= 2^-30 under q, far more than the
// rounding of one division (relative 2^-53 of q < 2^20) can close, so its
// truncation is the same.
struct LabelSums {
  std::int64_t area = 0;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
};

// Index of the first non-zero byte from j on, or `end`.
int skip_background(const std::uint8_t* row, int j, int end) {
  while (j + 8 <= end) {
    std::uint64_t eight;
    std::memcpy(&eight, row + j, sizeof eight);
    if (eight != 0) break;
    j += 8;
  }
  while (j < end && row[j] == 0) ++j;
  return j;
}

// Adds every run of equal labels in the row to its label's sums.
void add_row(const std::uint8_t* row, int i, int cols, LabelSums* sums) {
  int j = skip_background(row, 0, cols);
  while (j < cols) {
    const std::uint8_t v = row[j];
    const int start = j;
    while (j < cols && row[j] == v) ++j;
    const std::int64_t length = j - start;
    LabelSums& s = sums[v];
    s.area += length;
    // start + (start + 1) + ... + (j - 1)
    s.columns += length * (start + j - 1) / 2;
    s.rows += length * i;
    j = skip_background(row, j, cols);
  }
}

}  // namespace

void measure_centroids(const cv::Mat& FinalLabel_image, std::uint8_t label,
                       GravityTable& Gravity) {
  LabelSums sums[256];
  for (int i = 0; i < FinalLabel_image.rows; ++i) {
    add_row(FinalLabel_image.ptr<std::uint8_t>(i), i, FinalLabel_image.cols,
            sums);
  }
  for (int k = FIRST_LABEL; k < label; ++k) {
    // Integer division truncates toward zero: the fraction is dropped.
    Gravity[k].x = static_cast<int>(sums[k].columns / sums[k].area);
    Gravity[k].y = static_cast<int>(sums[k].rows / sums[k].area);
  }
}

void draw_centroid_marks(cv::Mat& Result_image, const GravityTable& Gravity,
                         std::uint8_t label) {
  const cv::Rect inside(0, 0, Result_image.cols, Result_image.rows);
  for (int k = FIRST_LABEL; k < label; ++k) {
    for (int dy = -1; dy <= 1; ++dy) {
      for (int dx = -1; dx <= 1; ++dx) {
        const cv::Point p(Gravity[k].x + dx, Gravity[k].y + dy);
        if (inside.contains(p)) Result_image.at<cv::Vec3b>(p) = GREEN;
      }
    }
  }
}

}  // namespace objcount
