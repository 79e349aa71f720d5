#pragma once
// What the table tells of each counted region, measured apart from the
// labelling from the label image and the loaded picture, which it only
// reads.
//
//   measure_regions   area, centre, bounding box, mean colour, outline
//                     length, and the mean, least, largest and sum of
//                     the values, of every label
//
// One pass over strips side by side gathers each label's sums and bounds
// and its first pixel; the outline of each region is then traced from
// that pixel (outline_length.h), regions side by side. The colours must
// be taken before the result is painted over the loaded picture.

#include <cstdint>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/common/pixel_values.h"
#include "analysis/common/region_box.h"

namespace objcount {

struct RegionMeasures {
  std::int64_t area = 0;
  // The mean column and row of its pixels.
  double x = 0;
  double y = 0;
  cv::Rect box;
  // The mean of each component of the picture over the region; a grey
  // picture's level in all three.
  double blue = 0;
  double green = 0;
  double red = 0;
  double perimeter = 0;
  // The value the level was applied to (pixel_values.h), over the region.
  double value_mean = 0;
  int value_min = 0;
  int value_max = 0;
  std::int64_t value_sum = 0;
};

// The same in two steps, so that the first can be taken in a pass that
// reads the rows anyway: each label's sums over some rows, gathered strip
// by strip into a table of every label, then the measures from the
// tables of all the strips, which together cover the picture in order.
// One label's sums over the rows of a strip.
struct Gathered {
  RegionBox box;
  std::int64_t columns = 0;
  std::int64_t rows = 0;
  std::int64_t blue = 0;
  std::int64_t green = 0;
  std::int64_t red = 0;
  std::int64_t value_sum = 0;
  int value_min = 65535;
  int value_max = 0;
  cv::Point first;  // the first pixel met, in scan order
};

using GatherTable = std::vector<Gathered>;

// Tables of labels 0 .. region_count for so many strips.
std::vector<GatherTable> gather_tables(int strips, int region_count);
// Adds rows top .. bottom-1, after those gathered into `table` before;
// `value` says what each pixel's value is.
void gather_rows(const cv::Mat& FinalLabel_image, const cv::Mat& Orig_image,
                 const PixelValue& value, int top, int bottom,
                 GatherTable& table);
std::vector<RegionMeasures> measures_from(
    const std::vector<GatherTable>& strips, const cv::Mat& FinalLabel_image,
    int region_count);

// Labels 1 .. region_count of FinalLabel_image (CV_8U, CV_16U or CV_32S),
// over Orig_image (8- or 16-bit, 1 to 4 channels, the same size), in label
// order: entry k - 1 for label k.
std::vector<RegionMeasures> measure_regions(const cv::Mat& FinalLabel_image,
                                            const cv::Mat& Orig_image,
                                            const PixelValue& value,
                                            int region_count, int strips);

// 4 pi area / perimeter squared, at most 1; 1 for a perimeter of 0.
double circularity(const RegionMeasures& region);

}  // namespace objcount
