/*
 * Holds the conversion of pixels to one-byte values, and the test of a colour against hue,
 * saturation and brightness spans, to references worked out apart from them. Grey and the largest
 * component are compared with OpenCV, stain amounts with a floating-point formula, and single
 * colours with a table of ranges and answers. The row form of the range test is then held to the
 * one-pixel form that the table checks. Conversions run over a picture of all 24-bit colours, and
 * mismatches are counted, so one wrong colour is enough to fail.
 */
#include <cmath>
#include <cstdint>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/common/pixel_values.h"

namespace {

using objcount::Channel;
using objcount::ColourRange;
using objcount::PixelValue;
using objcount::ValueSpan;

// Every colour once: 4096 x 4096 pixels, blue, green, red.
cv::Mat every_colour() {
  cv::Mat picture(4096, 4096, CV_8UC3);
  for (int i = 0; i < picture.rows; ++i) {
    auto* row = picture.ptr<cv::Vec3b>(i);
    for (int j = 0; j < picture.cols; ++j) {
      // The number runs from 0 to 4096 * 4096 - 1 = 0xFFFFFF, which is why red needs no mask after
      // the shift by 16. Row 1, column 0 is 4096 = 0x001000: blue 0, green 16, red 0.
      const int colour = i * picture.cols + j;
      row[j] = cv::Vec3b(static_cast<std::uint8_t>(colour & 0xFF),
                         static_cast<std::uint8_t>((colour >> 8) & 0xFF),
                         static_cast<std::uint8_t>(colour >> 16));
    }
  }
  return picture;
}

// The channel count comes from the picture, so the same helper serves three-channel pictures and
// those with alpha. Each row is reached by its own pointer, so padding between rows does no harm.
cv::Mat values_of(const cv::Mat& picture, const PixelValue& value) {
  cv::Mat values(picture.size(), CV_8UC1);
  for (int i = 0; i < picture.rows; ++i) {
    objcount::values_of_row(picture.ptr<std::uint8_t>(i), picture.cols,
                            picture.channels(), value,
                            values.ptr<std::uint8_t>(i));
  }
  return values;
}

PixelValue channel(Channel c) {
  PixelValue value;
  value.channel = c;
  return value;
}

TEST(PixelValues, GreyIsTheLibrarysForEveryColourAndMaxTheLargest) {
  const cv::Mat picture = every_colour();
  cv::Mat library_grey;
  cv::cvtColor(picture, library_grey, cv::COLOR_BGR2GRAY);
  // Comparing two pictures gives 255 where they differ and 0 elsewhere, so the count is the number
  // of wrong pixels.
  EXPECT_EQ(cv::countNonZero(values_of(picture, channel(Channel::grey)) !=
                             library_grey),
            0);
  // The fourth channel must change nothing: the expected grey is still that of the three-channel
  // picture.
  cv::Mat bgra;
  cv::cvtColor(picture, bgra, cv::COLOR_BGR2BGRA);
  EXPECT_EQ(
      cv::countNonZero(values_of(bgra, channel(Channel::grey)) != library_grey),
      0);
  cv::Mat planes[3];
  cv::split(picture, planes);
  const cv::Mat largest = cv::max(planes[0], cv::max(planes[1], planes[2]));
  EXPECT_EQ(
      cv::countNonZero(values_of(picture, channel(Channel::max)) != largest),
      0);
}

// The amount as the formula has it, straight: the tables and the search
// that stand in for the logarithm and the power must give it for every
// colour.
int amount_by_formula(const cv::Vec3b& bgr, int stain) {
  // Rows are red, green and blue; columns are the stains in the order of the test's array of
  // channels. Hexadecimal literals give each double to the last bit, so no decimal rounding enters
  // the reference.
  static const double HED_FROM_RGB[3][3] = {
      {0x1.e0c37a053b84dp+0, -0x1.01f73afa7905ap+0, -0x1.1cbb3667e94d7p-1},
      {-0x1.0df59cbcafdf6p-4, 0x1.227db08fa9f88p+0, -0x1.158c73e80817dp-3},
      {-0x1.342d33b262fc7p-1, -0x1.ebf1b27084584p-2, 0x1.92d6aafa763f2p+0}};
  // The floor of 1e-6 keeps the logarithm finite at 0, where the density becomes 6. It touches no
  // other level, since 1 / 255 is about 0.0039.
  auto density = [](int v) { return -std::log10(std::max(v / 255.0, 1e-6)); };
  double c = density(bgr[2]) * HED_FROM_RGB[0][stain] +
             density(bgr[1]) * HED_FROM_RGB[1][stain] +
             density(bgr[0]) * HED_FROM_RGB[2][stain];
  // Some coefficients are negative, so the sum can fall below 0; without this the amount would
  // come out negative.
  c = std::max(c, 0.0);
  // Adding 0.5 before the floor rounds to the nearest whole number. A sum of 2 gives 255 * 0.99 =
  // 252.45, hence 252; a sum of 0 gives 0.
  return static_cast<int>(std::floor(255 * (1 - std::pow(10.0, -c)) + 0.5));
}

TEST(PixelValues, AStainsAmountIsTheFormulasForEveryColour) {
  const cv::Mat picture = every_colour();
  const Channel stains[] = {Channel::hematoxylin, Channel::eosin, Channel::dab};
  // The index picks both the channel and the column of the formula's matrix, so the two orders
  // must stay the same.
  for (int stain = 0; stain < 3; ++stain) {
    SCOPED_TRACE(stain);
    const cv::Mat values = values_of(picture, channel(stains[stain]));
    int wrong = 0;
    for (int i = 0; i < picture.rows; ++i) {
      for (int j = 0; j < picture.cols; ++j) {
        wrong += values.at<std::uint8_t>(i, j) !=
                 amount_by_formula(picture.at<cv::Vec3b>(i, j), stain);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  // None of any stain in white. Black is the densest of all: the most
  // of hematoxylin and DAB, and no eosin, whose column adds up to less
  // than 0.
  const cv::Mat white(1, 1, CV_8UC3, cv::Scalar::all(255));
  const cv::Mat black(1, 1, CV_8UC3, cv::Scalar::all(0));
  const int black_amounts[] = {255, 0, 255};
  for (int stain = 0; stain < 3; ++stain) {
    const PixelValue value = channel(stains[stain]);
    EXPECT_EQ(values_of(white, value).at<std::uint8_t>(0, 0), 0);
    EXPECT_EQ(values_of(black, value).at<std::uint8_t>(0, 0),
              black_amounts[stain]);
  }
}

// A span left out puts no bound on its component.
ColourRange range(std::optional<ValueSpan> hue,
                  std::optional<ValueSpan> saturation = std::nullopt,
                  std::optional<ValueSpan> brightness = std::nullopt) {
  return {hue, saturation, brightness};
}

// Arguments come red first, as the table writes them; the pixel's bytes are stored blue first.
bool in(const ColourRange& r, int red, int green, int blue) {
  const std::uint8_t pixel[3] = {static_cast<std::uint8_t>(blue),
                                 static_cast<std::uint8_t>(green),
                                 static_cast<std::uint8_t>(red)};
  return objcount::in_range_at(pixel, 3, r);
}

// Hue 30 exactly is (200, 100, 0); (100, 50, 50) has saturation 127.5,
// which no whole-numbered span ending at 127 or starting at 128 holds.
TEST(PixelValues, RangesHoldTheirEndsInRealNumbersAndHueWrapsThroughZero) {
  // In the last two cases, green 150 with blue 20 has hue 120 + 60 * 20 / 150 = 128, saturation
  // 255 and brightness 150, all inside. Green 250 keeps hue (124.8) and saturation inside, so
  // brightness alone shuts it out.
  const struct {
    ColourRange range;
    int red, green, blue;
    bool inside;
  } cases[] = {
      {range(ValueSpan{330, 30}), 200, 100, 0, true},
      {range(ValueSpan{330, 30}), 255, 0, 0, true},
      {range(ValueSpan{330, 30}), 200, 0, 100, true},   // 330
      {range(ValueSpan{330, 30}), 200, 0, 101, false},  // 329.7
      {range(ValueSpan{31, 60}), 200, 100, 0, false},
      {range(ValueSpan{0, 29}), 200, 100, 0, false},
      {range(ValueSpan{0, 360}), 120, 120, 120, false},  // no hue
      {range(ValueSpan{0, 360}), 0, 0, 1, true},
      {range(ValueSpan{240, 240}), 0, 0, 1, true},
      {range(std::nullopt, ValueSpan{0, 127}), 100, 50, 50, false},
      {range(std::nullopt, ValueSpan{128, 255}), 100, 50, 50, false},
      {range(std::nullopt, ValueSpan{127, 128}), 100, 50, 50, true},
      {range(std::nullopt, ValueSpan{0, 0}), 0, 0, 0, true},
      {range(std::nullopt, ValueSpan{1, 255}), 0, 0, 0, false},
      {range(std::nullopt, std::nullopt, ValueSpan{10, 20}), 5, 20, 3, true},
      {range(std::nullopt, std::nullopt, ValueSpan{10, 20}), 5, 21, 3, false},
      {range(ValueSpan{90, 150}, ValueSpan{200, 255}, ValueSpan{100, 200}), 0,
       150, 20, true},
      {range(ValueSpan{90, 150}, ValueSpan{200, 255}, ValueSpan{100, 200}), 0,
       250, 20, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.red << ", " << c.green << ", " << c.blue);
    EXPECT_EQ(in(c.range, c.red, c.green, c.blue), c.inside);
  }
}

// Many pixels a step and one at a time agree for every colour, at hues
// that wrap and that do not, the ends of every span, and saturation from
// 0 and from more.
TEST(PixelValues, ARowInRangeIsEachPixelsRuleForEveryColour) {
  const cv::Mat picture = every_colour();
  // A low end above the high one wraps: 200 to 100 leaves out only the hues strictly between 100
  // and 200.
  const ColourRange ranges[] = {
      range(ValueSpan{330, 30}),
      range(ValueSpan{0, 360}),
      range(ValueSpan{60, 60}),
      range(ValueSpan{359, 1}),
      range(ValueSpan{100, 300}, ValueSpan{0, 200}),
      range(ValueSpan{200, 100}, ValueSpan{1, 255}, ValueSpan{30, 220}),
      range(std::nullopt, ValueSpan{128, 128}),
      range(std::nullopt, std::nullopt, ValueSpan{0, 0}),
  };
  // One mask serves every range, so a pixel that the row form failed to write would keep an
  // earlier answer.
  cv::Mat mask(picture.size(), CV_8UC1);
  for (const ColourRange& r : ranges) {
    SCOPED_TRACE(testing::Message() << (r.hue ? r.hue->low : -1) << "-"
                                    << (r.hue ? r.hue->high : -1) << ", "
                                    << (r.saturation ? r.saturation->low : -1));
    int wrong = 0;
    for (int i = 0; i < picture.rows; ++i) {
      const std::uint8_t* pixels = picture.ptr<std::uint8_t>(i);
      std::uint8_t* row = mask.ptr<std::uint8_t>(i);
      objcount::in_range_row(pixels, picture.cols, 3, r, row);
      for (int j = 0; j < picture.cols; ++j) {
        wrong += (row[j] == 255) !=
                 objcount::in_range_at(pixels + std::ptrdiff_t{3} * j, 3, r);
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

// A grey picture is its grey level in every component.
TEST(PixelValues, AGreyPictureIsItsLevelUnderEveryChannel) {
  const std::uint8_t grey[] = {0, 57, 200, 255};
  // Stains are not listed, because their amount is not the level: white gives 0.
  for (const Channel c : {Channel::red, Channel::green, Channel::blue,
                          Channel::grey, Channel::max}) {
    std::uint8_t values[4];
    objcount::values_of_row(grey, 4, 1, channel(c), values);
    EXPECT_TRUE(std::equal(grey, grey + 4, values)) << channel_name(c);
  }
  // Equal components have no hue, so even the full circle refuses level 200, while their
  // saturation of 0 meets the span from 0 to 0.
  EXPECT_FALSE(objcount::in_range_at(grey + 2, 1, range(ValueSpan{0, 360})));
  EXPECT_TRUE(
      objcount::in_range_at(grey + 2, 1, range(std::nullopt, ValueSpan{0, 0})));
}

}  // namespace
