#include "analysis/result/number_glyphs.h"

#include <string>

#include <opencv2/imgproc.hpp>

#include "analysis/result/result_image.h"

namespace objcount {

namespace {

// Where the glyphs are drawn and read off: room for the longest number.
constexpr int CANVAS_ROWS = 48;
constexpr int CANVAS_COLS = 160;
const cv::Point ORIGIN(24, 30);

// Spaces put before a glyph: their advances add up to a whole number of
// pixels, 16384 x 12 units of 45875 / 65536 pixel at scale 0.7 being
// 3 x 45875 pixels; the glyphs are held to the library's drawing below,
// should the font be another.
constexpr int SPACES_BEFORE = 16384;

cv::Mat drawn_alone(const std::string& text, cv::Point origin) {
  cv::Mat canvas(CANVAS_ROWS, CANVAS_COLS, CV_8UC3, cv::Scalar::all(0));
  draw_label_number(canvas, text.c_str(), origin);
  cv::Mat red;
  cv::extractChannel(canvas, red, 2);
  return red;
}

std::vector<cv::Point> pixels_of(const cv::Mat& red) {
  std::vector<cv::Point> pixels;
  for (int y = 0; y < red.rows; ++y) {
    for (int x = 0; x < red.cols; ++x) {
      if (red.at<std::uint8_t>(y, x) != 0) {
        pixels.push_back(cv::Point(x, y) - ORIGIN);
      }
    }
  }
  return pixels;
}

std::vector<cv::Point> glyph_at(int place, int digit, int shift) {
  std::string text(static_cast<std::size_t>(place), '0');
  text += std::string(SPACES_BEFORE, ' ');
  text += static_cast<char>('0' + digit);
  return pixels_of(drawn_alone(text, ORIGIN - cv::Point(shift, 0)));
}

// How many whole pixels the spaces move a glyph: near the width the
// library gives them, which it rounds, and found where a digit after them
// is the digit drawn alone.
int spaces_shift() {
  const int face = cv::FONT_HERSHEY_COMPLEX_SMALL;
  int baseline = 0;
  const int about = cv::getTextSize(std::string(SPACES_BEFORE, ' ') + "8", face,
                                    0.7, 1, &baseline)
                        .width -
                    cv::getTextSize("8", face, 0.7, 1, &baseline).width;
  const std::vector<cv::Point> alone = pixels_of(drawn_alone("8", ORIGIN));
  for (const int off : {0, -1, 1, -2, 2}) {
    if (glyph_at(0, 8, about + off) == alone) return about + off;
  }
  return about;
}

// Whether the glyphs give the library's own pixels for `text`.
bool stamps_as_drawn(const NumberGlyphs& glyphs, const std::string& text) {
  cv::Mat stamped(CANVAS_ROWS, CANVAS_COLS, CV_8UC1, cv::Scalar(0));
  bool inside = true;
  stamp_number(glyphs, text.c_str(), ORIGIN, [&](cv::Point p) {
    if (p.x < 0 || p.y < 0 || p.x >= CANVAS_COLS || p.y >= CANVAS_ROWS) {
      inside = false;
      return;
    }
    stamped.at<std::uint8_t>(p) = 255;
  });
  const cv::Mat drawn = drawn_alone(text, ORIGIN);
  return inside && cv::countNonZero(drawn != stamped) == 0;
}

// Every digit at every place, beside two different neighbours.
bool hold_to_the_library(const NumberGlyphs& glyphs) {
  for (int length = 1; length <= MOST_DIGITS; ++length) {
    for (int digit = 0; digit < 10; ++digit) {
      for (const int filler : {1, 8}) {
        std::string text(static_cast<std::size_t>(length), '0');
        for (int place = 0; place < length; ++place) {
          text[static_cast<std::size_t>(place)] =
              static_cast<char>('0' + (digit + place * filler) % 10);
        }
        if (!stamps_as_drawn(glyphs, text)) return false;
      }
    }
  }
  return true;
}

NumberGlyphs* made_glyphs() {
  static NumberGlyphs glyphs;
  const int shift = spaces_shift();
  for (int place = 0; place < MOST_DIGITS; ++place) {
    for (int digit = 0; digit < 10; ++digit) {
      glyphs.pixels[place][digit] = glyph_at(place, digit, shift);
    }
  }
  return hold_to_the_library(glyphs) ? &glyphs : nullptr;
}

}  // namespace

const NumberGlyphs* number_glyphs() {
  static const NumberGlyphs* const glyphs = made_glyphs();
  return glyphs;
}

}  // namespace objcount
