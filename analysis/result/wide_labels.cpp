/*
 * Paints the result rows and adds up label areas and coordinate sums in one pass over the label
 * image, strips side by side. Each strip writes its own rows and its own table, so strips need no
 * lock between them. The numbers are drawn and the tables added together only after the strips.
 */
#include "analysis/result/wide_labels.h"

#include <algorithm>
#include <cstdint>

#include "analysis/common/label_widths.h"
#include "analysis/common/strips.h"
#include "analysis/result/result_image.h"

namespace objcount {

namespace {

// Labels index sums unchecked, so each must be below sums.size().
template <typename Label, bool PAINT>
void finish_rows(const cv::Mat& labels, cv::Mat& Result_image, StripRows r,
                 std::vector<LabelSums>& sums) {
  for (int i = r.top; i < r.bottom; ++i) {
    const Label* row = labels.ptr<Label>(i);
    cv::Vec3b* result = Result_image.ptr<cv::Vec3b>(i);
    for (int j = 0; j < labels.cols; ++j) {
      const auto label = static_cast<std::size_t>(row[j]);
      if constexpr (PAINT) {
        const std::uint8_t level = label == 0 ? 0 : 255;
        result[j] = cv::Vec3b(level, level, level);
      }
      if (label == 0) continue;
      LabelSums& s = sums[label];
      // Pixels at columns 4 and 6 of row 2 give area 2, columns 10 and rows 4.
      ++s.area;
      s.columns += j;
      s.rows += i;
    }
  }
}

}  // namespace

void finish_wide(const cv::Mat& FinalLabel_image, cv::Mat& Result_image,
                 int strips, const std::vector<cv::Point>& first_pixels,
                 std::vector<LabelSums>& sums, bool paint) {
  strips = strips_over(FinalLabel_image.rows, strips);
  // Entry 0 stands for background and stays zero: three regions take four entries.
  const std::size_t labels = first_pixels.size() + 1;
  const int count = strips_for_tables(strips, labels, sizeof(LabelSums));
  std::vector<std::vector<LabelSums>> strip_sums(
      static_cast<std::size_t>(count), std::vector<LabelSums>(labels));
  for_each_strip(FinalLabel_image.rows, count, [&](int s, StripRows r) {
    std::vector<LabelSums>& mine = strip_sums[static_cast<std::size_t>(s)];
    for_label_width(FinalLabel_image.depth(), [&](auto label) {
      if (paint) {
        finish_rows<decltype(label), true>(FinalLabel_image, Result_image, r,
                                           mine);
      } else {
        finish_rows<decltype(label), false>(FinalLabel_image, Result_image, r,
                                            mine);
      }
    });
  });
  // A number can reach into a neighbouring strip, whose painting would cover it if it came later.
  if (paint) draw_label_numbers(Result_image, first_pixels);
  sums.assign(labels, LabelSums{});
  for (const std::vector<LabelSums>& strip : strip_sums) {
    for (std::size_t k = 0; k < labels; ++k) {
      sums[k].area += strip[k].area;
      sums[k].columns += strip[k].columns;
      sums[k].rows += strip[k].rows;
    }
  }
}

}  // namespace objcount
