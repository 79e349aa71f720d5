#include "analysis/result/result_image.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include <opencv2/core/hal/intrin.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/common/image_conventions.h"
#include "analysis/common/parallel_pieces.h"
#include "analysis/result/number_glyphs.h"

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

namespace {

// Where a number drawn at first_pixels[k] lies: its bounds, and whether
// it lies wholly inside the picture, where its pixels are found apart.
struct NumberShape {
  cv::Rect bounds;
  bool inside = false;
};

void label_text(std::size_t k, char (&text)[12]) {
  // No locale, and no lock: numbers are written on many threads at once.
  const std::to_chars_result end = std::to_chars(
      text, text + sizeof text - 1, static_cast<int>(k) + FIRST_LABEL);
  *end.ptr = '\0';
}

// A number wholly inside the picture is drawn by the library exactly as it
// would be in a picture of its bounds alone, moved by whole pixels; so its
// shape can be found apart from the picture, on any thread. Its pixels go
// into `drawn` (the bounds' size, 8-bit); `canvas` is room to draw in, kept
// from number to number.
NumberShape shape_of(std::size_t k, cv::Point first, cv::Size picture,
                     cv::Mat& canvas, cv::Mat& drawn) {
  char text[12];
  label_text(k, text);
  NumberShape shape{label_number_bounds(text, first), false};
  if ((shape.bounds & cv::Rect(cv::Point(0, 0), picture)) != shape.bounds) {
    return shape;
  }
  shape.inside = true;
  if (canvas.rows < shape.bounds.height || canvas.cols < shape.bounds.width) {
    canvas.create(std::max(canvas.rows, shape.bounds.height),
                  std::max(canvas.cols, shape.bounds.width), CV_8UC3);
  }
  cv::Mat alone = canvas(cv::Rect(cv::Point(0, 0), shape.bounds.size()));
  alone.setTo(cv::Scalar::all(0));
  draw_label_number(alone, text, first - shape.bounds.tl());
  cv::extractChannel(alone, drawn, 2);
  return shape;
}

// Sets the shape's pixels that come before `first` in scan order to the
// number colour.
void put_shape(cv::Mat& Result_image, const NumberShape& shape,
               const cv::Mat& drawn_pixels, cv::Point first) {
  const cv::Vec3b colour(0, 0, LABEL_NUMBER_COLOR_RED);
  for (int y = 0; y < shape.bounds.height; ++y) {
    const int i = shape.bounds.y + y;
    if (i > first.y) break;
    const std::uint8_t* drawn = drawn_pixels.ptr<std::uint8_t>(y);
    cv::Vec3b* result = Result_image.ptr<cv::Vec3b>(i);
    for (int x = 0; x < shape.bounds.width; ++x) {
      const int j = shape.bounds.x + x;
      if (drawn[x] != 0 && (i < first.y || j < first.x)) result[j] = colour;
    }
  }
}

// Copies the pixels of `part` out of the picture, or back into it. A part
// may be empty (a number on the last row has no rows below), and an empty
// copy has no pixel type to be put back with.
void keep(const cv::Mat& Result_image, const cv::Rect& part, cv::Mat& kept) {
  if (!part.empty()) Result_image(part).copyTo(kept);
}

void put_back(const cv::Mat& kept, const cv::Rect& part,
              cv::Mat& Result_image) {
  if (!part.empty()) kept.copyTo(Result_image(part));
}

// A number near the edge of the picture, drawn into it, with what it
// covers at and after its first pixel put back.
void draw_at_the_edge(cv::Mat& Result_image, std::size_t k, cv::Point first) {
  char text[12];
  label_text(k, text);
  const PaintedAfter after = painted_after(Result_image, first, text);
  cv::Mat kept_row;
  cv::Mat kept_below;
  keep(Result_image, after.rest_of_row, kept_row);
  keep(Result_image, after.rows_below, kept_below);
  draw_label_number(Result_image, text, first);
  put_back(kept_row, after.rest_of_row, Result_image);
  put_back(kept_below, after.rows_below, Result_image);
}

}  // namespace

namespace {

// Numbers found apart at once, side by side: the room their pixels take
// is kept from one batch to the next, and never grows with the count.
constexpr std::size_t NUMBERS_AT_ONCE = 4096;
// Each piece of the loop draws many numbers in the room it keeps; the
// library's text drawing takes the heap's lock at every number, which
// threads share.
constexpr int NUMBER_STRIPES = 64;

// The room for the pixels of the numbers first .. end-1, one row each, as
// wide as the largest of their bounds.
cv::Mat room_for(std::size_t first, std::size_t end) {
  char text[12];
  label_text(end - 1, text);  // the most digits
  int widest = 0;
  for (const char digit : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'}) {
    std::fill(text, text + std::strlen(text), digit);
    widest = std::max(widest, label_number_bounds(text, {0, 0}).area());
  }
  return cv::Mat(static_cast<int>(end - first), widest, CV_8UC1);
}

// The pixels of a number found apart, in its row of the room.
cv::Mat drawn_in(cv::Mat& room, std::size_t row, const cv::Rect& bounds) {
  return room.row(static_cast<int>(row))
      .colRange(0, bounds.area())
      .reshape(1, bounds.height);
}

}  // namespace

namespace {

// From this many numbers on, they are stamped from glyphs kept per digit
// and place (number_glyphs.h), which take a few milliseconds to make.
constexpr std::size_t NUMBERS_FOR_GLYPHS = 4096;
// Rows of the picture whose numbers are stamped by one thread; a number
// reaches less than this far above and below its first pixel, so bands
// three apart are never touched at once by two threads.
constexpr int BAND_ROWS = 32;

bool comes_before(cv::Point p, cv::Point first) {
  return p.y < first.y || (p.y == first.y && p.x < first.x);
}

// Number k's pixels that come before its first pixel, stamped in the
// number colour where the number lies wholly inside the picture; false
// where it does not, and nothing is stamped.
bool stamp_inside(cv::Mat& Result_image, const NumberGlyphs& glyphs,
                  std::size_t k, cv::Point first) {
  char text[12];
  label_text(k, text);
  const cv::Rect bounds = label_number_bounds(text, first);
  if ((bounds & cv::Rect(cv::Point(0, 0), Result_image.size())) != bounds) {
    return false;
  }
  const cv::Vec3b colour(0, 0, LABEL_NUMBER_COLOR_RED);
  stamp_number(glyphs, text, first, [&](cv::Point p) {
    if (comes_before(p, first) && bounds.contains(p)) {
      Result_image.at<cv::Vec3b>(p) = colour;
    }
  });
  return true;
}

// The numbers of one band stamped; those at the picture's edge noted.
void stamp_band(cv::Mat& Result_image, const NumberGlyphs& glyphs,
                const std::vector<cv::Point>& first_pixels, std::size_t first,
                std::size_t end, std::vector<std::size_t>& at_edge) {
  for (std::size_t k = first; k < end; ++k) {
    if (!stamp_inside(Result_image, glyphs, k, first_pixels[k])) {
      at_edge.push_back(k);
    }
  }
}

// The numbers stamped, in bands of rows three apart side by side; those
// at the picture's edge drawn after them, one by one.
void stamp_label_numbers(cv::Mat& Result_image, const NumberGlyphs& glyphs,
                         const std::vector<cv::Point>& first_pixels) {
  // Numbers come in scan order: each band's are a run of them.
  std::vector<std::size_t> band_starts;
  for (std::size_t k = 0; k < first_pixels.size(); ++k) {
    const auto band = static_cast<std::size_t>(first_pixels[k].y / BAND_ROWS);
    while (band_starts.size() <= band) band_starts.push_back(k);
  }
  band_starts.push_back(first_pixels.size());
  const std::size_t bands = band_starts.size() - 1;
  std::vector<std::vector<std::size_t>> at_edge(bands);
  for (std::size_t phase = 0; phase < 3; ++phase) {
    const auto count = static_cast<int>((bands + 2 - phase) / 3);
    for_each_piece(cv::Range(0, count), count, [&](int first, int end) {
      for (auto j = static_cast<std::size_t>(first);
           j < static_cast<std::size_t>(end); ++j) {
        const std::size_t band = phase + 3 * j;
        stamp_band(Result_image, glyphs, first_pixels, band_starts[band],
                   band_starts[band + 1], at_edge[band]);
      }
    });
  }
  for (const std::vector<std::size_t>& band : at_edge) {
    for (const std::size_t k : band) {
      draw_at_the_edge(Result_image, k, first_pixels[k]);
    }
  }
}

}  // namespace

// Every number is drawn in the same colour, so what the one scan leaves is
// the same whatever order the numbers are drawn in: a pixel is the
// number colour when some number covers it and was drawn after the scan
// painted it, that is, when it comes before that number's first pixel.
void draw_label_numbers(cv::Mat& Result_image,
                        const std::vector<cv::Point>& first_pixels) {
  if (first_pixels.size() >= NUMBERS_FOR_GLYPHS) {
    if (const NumberGlyphs* glyphs = number_glyphs()) {
      stamp_label_numbers(Result_image, *glyphs, first_pixels);
      return;
    }
  }
  std::vector<NumberShape> shapes;
  for (std::size_t first = 0; first < first_pixels.size();
       first += NUMBERS_AT_ONCE) {
    const std::size_t end =
        std::min(first_pixels.size(), first + NUMBERS_AT_ONCE);
    cv::Mat room = room_for(first, end);
    shapes.assign(end - first, NumberShape{});
    for_each_piece(
        cv::Range(static_cast<int>(first), static_cast<int>(end)),
        NUMBER_STRIPES, [&](int first_number, int end_number) {
          cv::Mat canvas;
          for (int k = first_number; k < end_number; ++k) {
            const auto n = static_cast<std::size_t>(k);
            const std::size_t row = n - first;
            char text[12];
            label_text(n, text);
            cv::Mat drawn =
                drawn_in(room, row, label_number_bounds(text, first_pixels[n]));
            shapes[row] = shape_of(n, first_pixels[n], Result_image.size(),
                                   canvas, drawn);
          }
        });
    for (std::size_t k = first; k < end; ++k) {
      const NumberShape& shape = shapes[k - first];
      if (!shape.inside) {
        draw_at_the_edge(Result_image, k, first_pixels[k]);
      } else {
        put_shape(Result_image, shape, drawn_in(room, k - first, shape.bounds),
                  first_pixels[k]);
      }
    }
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
