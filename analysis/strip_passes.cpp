/*
 * Runs the passes around the labelling on horizontal strips side by side. Each strip is handed its
 * own rows of the shared images and, where label sums are taken, a table of its own, so the
 * threads need no lock. What spans strips, the label numbers and the centroids, waits until the
 * loop has returned.
 */
#include "analysis/strip_passes.h"

#include "analysis/binarise.h"
#include "analysis/result_image.h"
#include "analysis/strip_labelling.h"

namespace objcount {

void threshold_in_strips(const cv::Mat& Orig_image, cv::Mat& FinalLabel_image,
                         int strips) {
  for_each_strip(Orig_image.rows, strips, [&](int, StripRows r) {
    // A header on the label image's own pixels, so that image must already have the picture's
    // rows.
    cv::Mat labels = FinalLabel_image.rowRange(r.top, r.bottom);
    threshold_red_plane(Orig_image.rowRange(r.top, r.bottom), labels);
  });
}

void draw_result_in_strips(const cv::Mat& FinalLabel_image,
                           cv::Mat& Result_image, int strips,
                           const std::vector<cv::Point>& first_pixels) {
  if (strips == 1) {
    draw_result_image(FinalLabel_image, Result_image);
    return;
  }
  for_each_strip(FinalLabel_image.rows, strips, [&](int, StripRows r) {
    paint_result_rows(FinalLabel_image, Result_image, r.top, r.bottom);
  });
  // After the loop, since a strip painted later could cover digits that reach into its rows.
  draw_label_numbers(Result_image, first_pixels);
}

namespace {

void centroids_of(const std::vector<SumsTable>& strip_sums, int region_count,
                  GravityTable& Gravity) {
  SumsTable sums;
  // Sums are added before centroids are taken, as a region may cross borders: three pixels on row
  // 1 and one on row 5 give 8 / 4 = 2, while averaging two strips' means would give 3.
  for (const SumsTable& strip : strip_sums) add_sums_of(strip, sums);
  centroids_from_sums(sums, region_count, Gravity);
}

}  // namespace

void measure_centroids_in_strips(const cv::Mat& FinalLabel_image, int strips,
                                 int region_count, GravityTable& Gravity) {
  std::vector<SumsTable> strip_sums(static_cast<std::size_t>(strips));
  for_each_strip(FinalLabel_image.rows, strips, [&](int s, StripRows r) {
    add_label_sums(FinalLabel_image, r.top, r.bottom,
                   strip_sums[static_cast<std::size_t>(s)]);
  });
  centroids_of(strip_sums, region_count, Gravity);
}

void finish_in_strips(const cv::Mat& FinalLabel_image, cv::Mat& Result_image,
                      int strips, const std::vector<cv::Point>& first_pixels,
                      GravityTable& Gravity) {
  std::vector<SumsTable> strip_sums(static_cast<std::size_t>(strips));
  for_each_strip(FinalLabel_image.rows, strips, [&](int s, StripRows r) {
    // Row by row, so that the painting and the sums read each label row
    // while it is in the cache.
    for (int i = r.top; i < r.bottom; ++i) {
      paint_result_rows(FinalLabel_image, Result_image, i, i + 1);
      add_label_sums(FinalLabel_image, i, i + 1,
                     strip_sums[static_cast<std::size_t>(s)]);
    }
  });
  draw_label_numbers(Result_image, first_pixels);
  // One first pixel per kept region, so the size is the region count.
  centroids_of(strip_sums, static_cast<int>(first_pixels.size()), Gravity);
}

}  // namespace objcount
