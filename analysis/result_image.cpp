#include "analysis/result_image.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/image_conventions.h"

namespace objcount {

namespace {

// Paints columns from..to-1 of a result row white where the label row holds
// a label and black where it holds background, many pixels per step.
void paint_white_or_black(const std::uint8_t* labels, int from, int to,
                          std::uint8_t* result) {
  constexpr int LANES = cv::v_uint8::nlanes;
  const cv::v_uint8 background = cv::vx_setzero_u8();
  int j = from;
  for (; j + LANES <= to; j += LANES) {
    const cv::v_uint8 level = cv::vx_load(labels + j) != background;
    cv::v_store_interleave(result + std::ptrdiff_t{3} * j, level, level, level);
  }
  for (; j < to; ++j) {
    const std::uint8_t level = labels[j] == BACKGROUND ? 0 : 255;
    std::uint8_t* pixel = result + std::ptrdiff_t{3} * j;
    pixel[0] = level;
    pixel[1] = level;
    pixel[2] = level;
  }
}

}  // namespace

constexpr int NUMBER_FONT = cv::FONT_HERSHEY_COMPLEX_SMALL;
constexpr double NUMBER_SCALE = 0.7;
constexpr int NUMBER_THICKNESS = 1;

void draw_label_number(cv::Mat& image, const char* text, cv::Point origin) {
  cv::putText(image, text, origin, NUMBER_FONT, NUMBER_SCALE,
              LABEL_NUMBER_COLOR, NUMBER_THICKNESS, cv::LINE_8);
}

cv::Rect label_number_bounds(const char* text, cv::Point origin) {
  int baseline = 0;
  const cv::Size size = cv::getTextSize(text, NUMBER_FONT, NUMBER_SCALE,
                                        NUMBER_THICKNESS, &baseline);
  // The glyphs' strokes may reach a little past the box the library gives.
  constexpr int MARGIN = 4;
  return {origin.x - MARGIN, origin.y - size.height - MARGIN,
          size.width + 2 * MARGIN, size.height + baseline + 2 * MARGIN};
}

void paint_result_rows(const cv::Mat& FinalLabel_image, cv::Mat& Result_image,
                       int top, int bottom) {
  for (int i = top; i < bottom; ++i) {
    paint_white_or_black(FinalLabel_image.ptr<std::uint8_t>(i), 0,
                         FinalLabel_image.cols,
                         Result_image.ptr<std::uint8_t>(i));
  }
}

namespace {

// The part of a number's bounds that the scan paints after the number's
// first pixel: the rest of that pixel's row, and the rows below.
struct PaintedAfter {
  cv::Rect rest_of_row;
  cv::Rect rows_below;
};

PaintedAfter painted_after(const cv::Mat& image, cv::Point first,
                           const char* text) {
  const cv::Rect inside(0, 0, image.cols, image.rows);
  const cv::Rect bounds = label_number_bounds(text, first) & inside;
  const cv::Rect row(first.x, first.y, bounds.x + bounds.width - first.x, 1);
  const cv::Rect below(bounds.x, first.y + 1, bounds.width,
                       bounds.y + bounds.height - first.y - 1);
  return {row & inside, below & inside};
}

}  // namespace

void draw_label_numbers(cv::Mat& Result_image,
                        const std::vector<cv::Point>& first_pixels) {
  char text[12];
  cv::Mat kept_row;
  cv::Mat kept_below;
  for (std::size_t k = 0; k < first_pixels.size(); ++k) {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(k) + FIRST_LABEL);
    const PaintedAfter after =
        painted_after(Result_image, first_pixels[k], text);
    Result_image(after.rest_of_row).copyTo(kept_row);
    Result_image(after.rows_below).copyTo(kept_below);
    draw_label_number(Result_image, text, first_pixels[k]);
    kept_row.copyTo(Result_image(after.rest_of_row));
    kept_below.copyTo(Result_image(after.rows_below));
  }
}

int draw_result_image(const cv::Mat& FinalLabel_image, cv::Mat& Result_image) {
  // The label expected next; at most 254 labels, so 255 at most.
  std::uint8_t number = FIRST_LABEL;
  char text[10];
  const int cols = FinalLabel_image.cols;
  for (int i = 0; i < FinalLabel_image.rows; ++i) {
    const std::uint8_t* labels = FinalLabel_image.ptr<std::uint8_t>(i);
    std::uint8_t* result = Result_image.ptr<std::uint8_t>(i);
    int painted = 0;
    // Labels come in scan order, so the first pixel of the label expected
    // next is its region's first pixel. The row is painted up to it, the
    // number drawn there, and the painting goes on from it, covering what
    // of the number lies further on.
    const void* seed;
    while ((seed = std::memchr(labels + painted, number,
                               static_cast<std::size_t>(cols - painted)))) {
      const int j =
          static_cast<int>(static_cast<const std::uint8_t*>(seed) - labels);
      paint_white_or_black(labels, painted, j, result);
      std::snprintf(text, sizeof text, "%d", number);
      draw_label_number(Result_image, text, cv::Point(j, i));
      ++number;
      painted = j;
    }
    paint_white_or_black(labels, painted, cols, result);
  }
  return number - FIRST_LABEL;
}

}  // namespace objcount
