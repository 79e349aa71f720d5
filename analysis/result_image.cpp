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

void draw_label_number(cv::Mat& image, const char* text, cv::Point origin) {
  constexpr double SCALE = 0.7;
  constexpr int THICKNESS = 1;
  cv::putText(image, text, origin, cv::FONT_HERSHEY_COMPLEX_SMALL, SCALE,
              LABEL_NUMBER_COLOR, THICKNESS, cv::LINE_8);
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
