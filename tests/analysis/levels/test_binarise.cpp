/*
 * Checks that thresholding a picture writes 255 for object pixels and 0 for the others. Small
 * pictures with known answers fix the default rule, at least 40 in red or in the grey level, for
 * one to four channels. A random picture for each channel count is then thresholded by every kind
 * of value, light and dark, and each label is compared with what the one-pixel rule says. Label
 * images start out filled with 7, which is neither answer, so a skipped pixel counts as wrong.
 */
#include <gtest/gtest.h>

#include "analysis/levels/binarise.h"

namespace {

struct PixelCase {
  cv::Vec3b bgr;
  std::uint8_t expected;
};

// Red alone decides; the comparison is "at least 40".
const PixelCase PIXEL_CASES[] = {
    {{0, 0, 39}, 0},    {{0, 0, 40}, 255},      {{255, 255, 39}, 0},
    {{0, 0, 255}, 255}, {{255, 255, 255}, 255}, {{255, 0, 0}, 0},
    {{0, 255, 0}, 0},   {{0, 0, 0}, 0},         {{17, 200, 41}, 255},
};

// A label image filled with junk, to show that every pixel is written.
cv::Mat label_image_for(cv::Size size) {
  return cv::Mat(size, CV_8UC1, cv::Scalar(7));
}

TEST(Binarise, RedAloneDecidesOnAnOddWidthRow) {
  // There are nine cases, so the rows have an odd width.
  const int width = static_cast<int>(std::size(PIXEL_CASES));
  cv::Mat orig(2, width, CV_8UC3);
  for (int j = 0; j < width; ++j) {
    orig.at<cv::Vec3b>(0, j) = PIXEL_CASES[j].bgr;
    // The second row holds the cases in reverse, so all but the middle one are also tried in
    // another column.
    orig.at<cv::Vec3b>(1, width - 1 - j) = PIXEL_CASES[j].bgr;
  }
  cv::Mat labels = label_image_for(orig.size());
  objcount::threshold_picture(orig, labels);
  for (int j = 0; j < width; ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(labels.at<std::uint8_t>(0, j), PIXEL_CASES[j].expected);
    EXPECT_EQ(labels.at<std::uint8_t>(1, width - 1 - j),
              PIXEL_CASES[j].expected);
  }
}

// Wide enough for many pixels per step and an odd remainder.
TEST(Binarise, GreyLevelStandsInForRedAndFourChannelsUseChannelTwo) {
  // Three pixels repeated 37 times make 111, which is 13 groups of eight and 7 left over. Since 3
  // shares no factor with 8, each value also meets every place in a group.
  constexpr int REPEATS = 37;
  cv::Mat grey = (cv::Mat_<std::uint8_t>(1, 3) << 39, 40, 200);
  cv::Mat grey_alpha(1, 3, CV_8UC2);
  // Alpha is set against the grey level, 255 beside 39 and 0 beside 40, so reading the wrong
  // channel would turn the answer round.
  grey_alpha.at<cv::Vec2b>(0, 0) = {39, 255};
  grey_alpha.at<cv::Vec2b>(0, 1) = {40, 0};
  grey_alpha.at<cv::Vec2b>(0, 2) = {200, 0};
  cv::Mat bgra(1, 3, CV_8UC4);
  // Blue, green and alpha are all 255 here and 0 in the next two pixels, so only channel 2 can
  // give the expected labels.
  bgra.at<cv::Vec4b>(0, 0) = {255, 255, 39, 255};
  bgra.at<cv::Vec4b>(0, 1) = {0, 0, 40, 0};
  bgra.at<cv::Vec4b>(0, 2) = {0, 0, 200, 0};
  const cv::Mat expected = cv::repeat(
      cv::Mat((cv::Mat_<std::uint8_t>(1, 3) << 0, 255, 255)), 1, REPEATS);
  for (const cv::Mat& pattern : {grey, grey_alpha, bgra}) {
    SCOPED_TRACE(pattern.channels());
    const cv::Mat orig = cv::repeat(pattern, 1, REPEATS);
    cv::Mat labels = label_image_for(orig.size());
    objcount::threshold_picture(orig, labels);
    EXPECT_EQ(cv::countNonZero(labels != expected), 0);
  }
}

objcount::PixelValue channel(objcount::Channel c) {
  objcount::PixelValue value;
  value.channel = c;
  return value;
}

// How many pixels of `labels` are not what the rule says of their pixel.
int pixels_against_their_rule(const cv::Mat& picture, const cv::Mat& labels,
                              const objcount::ObjectLevel& level) {
  // The picture's own channel count gives the step between pixels, so one loop serves all four
  // layouts.
  const int channels = picture.channels();
  int wrong = 0;
  for (int i = 0; i < picture.rows; ++i) {
    for (int j = 0; j < picture.cols; ++j) {
      const bool object = objcount::is_object_pixel(
          picture.ptr<std::uint8_t>(i) + std::ptrdiff_t{j} * channels, channels,
          level);
      wrong += labels.at<std::uint8_t>(i, j) != (object ? 255 : 0);
    }
  }
  return wrong;
}

// The threshold reads many pixels a step and the rest one at a time: each
// way gives the rule of the pixel, for every value, channel count and an
// odd width.
TEST(Binarise, EveryValueAndRangeAgreesWithEachPixelsRule) {
  cv::RNG rng(54);
  objcount::PixelValue reds;
  // The low end is above the high one, so the span runs from 330 through 0 to 30.
  reds.range.hue = objcount::ValueSpan{330, 30};
  reds.range.saturation = objcount::ValueSpan{60, 255};
  const objcount::PixelValue values[] = {
      channel(objcount::Channel::red),
      channel(objcount::Channel::green),
      channel(objcount::Channel::blue),
      channel(objcount::Channel::grey),
      channel(objcount::Channel::max),
      channel(objcount::Channel::hematoxylin),
      channel(objcount::Channel::eosin),
      channel(objcount::Channel::dab),
      reds};
  for (int channels = 1; channels <= 4; ++channels) {
    // A width of 101 leaves 5 pixels over after groups of eight, so the row's tail is tested too.
    cv::Mat picture(7, 101, CV_8UC(channels));
    rng.fill(picture, cv::RNG::UNIFORM, 0, 256);
    for (const objcount::PixelValue& value : values) {
      for (const bool dark : {false, true}) {
        SCOPED_TRACE(testing::Message()
                     << channels << " channels, "
                     << objcount::channel_name(value.channel)
                     << (objcount::is_range(value) ? " range" : "")
                     << (dark ? ", dark" : ""));
        objcount::ObjectLevel level;
        level.level = 97;
        level.dark = dark;
        level.value = value;
        cv::Mat labels(picture.size(), CV_8UC1, cv::Scalar(7));
        objcount::threshold_picture(picture, labels, level);
        EXPECT_EQ(pixels_against_their_rule(picture, labels, level), 0);
      }
    }
  }
}

}  // namespace
