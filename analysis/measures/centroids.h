#pragma once
// Centroids of the kept regions and their marks on the result picture.
//
//   measure_centroids     the centroid of every label, in one pass
//   draw_centroid_marks   a green 3 x 3 square at each centroid
//
// One scan of the label image adds up, per label, the area and the sums of
// columns and rows; each centroid is then the truncated mean column and
// mean row. That is the same integer as the truncated quotients m10 / m00
// and m01 / m00 of the moments of a mask holding that label alone.

#include <cstdint>

#include <opencv2/core.hpp>

#include "analysis/common/image_conventions.h"

namespace objcount {

// Centroid of each label, indexed by label (entry 0 unused).
using GravityTable = cv::Point[LABEL_LIMIT];

// Measures labels 1 .. region_count of FinalLabel_image in one pass; each
// centroid is the mean column and mean row of the label's pixels, truncated
// toward zero.
void measure_centroids(const cv::Mat& FinalLabel_image, int region_count,
                       GravityTable& Gravity);

// The same in two steps, so that the first can run on strips side by side:
// the area and the sums of columns and rows of each label's pixels on rows
// top .. bottom-1, added up over strips; then the centroids from them.
// The reader accepts at most 2^30 pixels and 2^20 columns or rows, so a
// sum stays below 2^50 and 64 bits never overflow.
struct LabelSums {
  std::int64_t area = 0;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
};
using SumsTable = LabelSums[256];

void add_label_sums(const cv::Mat& FinalLabel_image, int top, int bottom,
                    SumsTable& sums);
void add_sums_of(const SumsTable& strip, SumsTable& sums);
// Both indexed by label, 1 .. region_count.
void centroids_from_sums(const LabelSums* sums, int region_count,
                         cv::Point* Gravity);

// Draws a green 3 x 3 square at the centroid of each of labels
// 1 .. region_count over whatever Result_image holds there; the square is
// clipped to the image.
void draw_centroid_marks(cv::Mat& Result_image, const cv::Point* Gravity,
                         int region_count);

}  // namespace objcount
