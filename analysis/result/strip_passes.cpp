#include "analysis/result/strip_passes.h"

#include "analysis/common/strips.h"
#include "analysis/result/result_image.h"

namespace objcount {

void finish_in_strips(const cv::Mat& FinalLabel_image, cv::Mat& Result_image,
                      int strips, const std::vector<cv::Point>& first_pixels,
                      SumsTable& sums, Gathering* gathering, bool paint) {
  strips = strips_over(FinalLabel_image.rows, strips);
  std::vector<SumsTable> strip_sums(static_cast<std::size_t>(strips));
  if (gathering != nullptr) {
    gathering->tables =
        gather_tables(strips, static_cast<int>(first_pixels.size()));
  }
  for_each_strip(FinalLabel_image.rows, strips, [&](int s, StripRows r) {
    // Row by row, so that the painting and the sums read each label row
    // while it is in the cache; the picture's row is read before the
    // result is painted over it.
    for (int i = r.top; i < r.bottom; ++i) {
      if (gathering != nullptr) {
        gather_rows(FinalLabel_image, gathering->Orig_image, gathering->value,
                    i, i + 1, gathering->tables[static_cast<std::size_t>(s)]);
      }
      if (paint) paint_result_rows(FinalLabel_image, Result_image, i, i + 1);
      add_label_sums(FinalLabel_image, i, i + 1,
                     strip_sums[static_cast<std::size_t>(s)]);
    }
  });
  if (paint) draw_label_numbers(Result_image, first_pixels);
  for (const SumsTable& strip : strip_sums) add_sums_of(strip, sums);
}

}  // namespace objcount
