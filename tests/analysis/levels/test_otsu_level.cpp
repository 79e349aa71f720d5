// Otsu's level against the library's own THRESH_OTSU on pictures made of
// each histogram, and the level it leaves in force.

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/levels/otsu_level.h"

namespace {

using objcount::ValueHistogram;

// A one-row grey picture holding each value as often as the histogram
// says.
cv::Mat picture_of(const ValueHistogram& histogram) {
  // The picture has one pixel for each count, so its length is the histogram's sum; a large count
  // costs that many bytes.
  std::vector<std::uint8_t> pixels;
  for (int v = 0; v < 256; ++v) {
    pixels.insert(pixels.end(), histogram[static_cast<std::size_t>(v)],
                  static_cast<std::uint8_t>(v));
  }
  // The pixels are copied, because the vector is gone once the function returns. The reshape turns
  // the one-column matrix into a single row.
  return cv::Mat(pixels, true).reshape(1, 1);
}

int library_otsu(const ValueHistogram& histogram) {
  cv::Mat ignored;
  // With the Otsu flag the library works out the threshold itself, ignores the 0 passed in, and
  // returns the value it chose.
  return static_cast<int>(cv::threshold(picture_of(histogram), ignored, 0, 255,
                                        cv::THRESH_BINARY | cv::THRESH_OTSU));
}

ValueHistogram histogram_of(
    std::initializer_list<std::pair<int, std::uint32_t>> counts) {
  ValueHistogram histogram(256, 0);
  for (const auto& [value, count] : counts) {
    // Counts are added, so a value listed twice holds the sum of both.
    histogram[static_cast<std::size_t>(value)] += count;
  }
  return histogram;
}

ValueHistogram histogram_of_picture(const cv::Mat& picture) {
  cv::Mat red;
  // Red is channel 2 of a colour picture; with one or two channels, channel 0 is the grey level.
  cv::extractChannel(picture, red, picture.channels() >= 3 ? 2 : 0);
  ValueHistogram histogram(256, 0);
  for (int i = 0; i < red.rows; ++i) {
    for (int j = 0; j < red.cols; ++j) ++histogram[red.at<std::uint8_t>(i, j)];
  }
  return histogram;
}

TEST(OtsuLevel, AgreesWithTheLibraryOnATableOfHistograms) {
  struct Case {
    const char* what;
    ValueHistogram histogram;
  };
  const ValueHistogram flat(256, 40);
  ValueHistogram ramp(256, 0);
  for (std::uint32_t v = 0; v < 256; ++v) ramp[v] = v + 1;
  // With only 10 and 200 present, every threshold from 10 to 199 parts the pixels alike, so
  // agreement here also means settling ties as the library does. In the case of 20000000 against
  // 1, the smaller class is about 5e-8 of the pixels, where rounding matters most.
  const Case cases[] = {
      {"two values", histogram_of({{10, 500}, {200, 500}})},
      {"two values, unequal", histogram_of({{30, 9000}, {31, 1000}})},
      {"0 and 255", histogram_of({{0, 3}, {255, 7}})},
      {"all in one bin but a few", histogram_of({{50, 100000}, {200, 3}})},
      {"all in one bin but one", histogram_of({{128, 20000000}, {0, 1}})},
      {"two peaks", histogram_of({{60, 300},
                                  {61, 900},
                                  {62, 300},
                                  {180, 200},
                                  {181, 700},
                                  {182, 200}})},
      {"three values", histogram_of({{0, 100}, {100, 100}, {200, 100}})},
      {"flat", flat},
      {"a ramp", ramp},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<int> t = objcount::otsu_threshold(c.histogram);
    // Stops the test here when there is no threshold, as the next line reads it.
    ASSERT_TRUE(t.has_value());
    EXPECT_EQ(*t, library_otsu(c.histogram));
  }
  // The fixed seed gives the same 200 histograms on every run.
  cv::RNG rng(31337);
  for (int trial = 0; trial < 200; ++trial) {
    ValueHistogram random(256, 0);
    // The upper end is not included, so 2 to 11 values are drawn, and some may coincide.
    const int values = rng.uniform(2, 12);
    for (int k = 0; k < values; ++k) {
      random[static_cast<std::size_t>(rng.uniform(0, 256))] +=
          static_cast<std::uint32_t>(rng.uniform(1, 5000));
    }
    if (!objcount::otsu_threshold(random)) continue;  // one value drawn twice
    SCOPED_TRACE(trial);
    EXPECT_EQ(*objcount::otsu_threshold(random), library_otsu(random));
  }
}

TEST(OtsuLevel, AgreesWithTheLibraryOnTheExamples) {
  for (int n = 0; n < 4; ++n) {
    const std::string name =
        std::string(OBJCOUNT_EXAMPLES) + "/Sample" + std::to_string(n) + ".bmp";
    // Keeps the file's own channel count, which decides the channel that the histogram is taken
    // from.
    const cv::Mat picture = cv::imread(name, cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(picture.empty()) << name;
    const ValueHistogram histogram = histogram_of_picture(picture);
    SCOPED_TRACE(name);
    // An empty optional is unequal to any number, so a missing threshold fails here as well.
    EXPECT_EQ(objcount::otsu_threshold(histogram), library_otsu(histogram));
  }
}

TEST(OtsuLevel, NothingToSeparateInOneValue) {
  for (const int value : {0, 37, 255}) {
    const ValueHistogram one = histogram_of({{value, 1000}});
    EXPECT_FALSE(objcount::otsu_threshold(one).has_value());
    for (const bool dark : {false, true}) {
      // One value cannot be split, so the level is marked as holding nothing, and that must win
      // over the comparison for light and dark alike.
      const objcount::ObjectLevel level = objcount::otsu_level(one, dark);
      EXPECT_TRUE(level.nothing);
      EXPECT_FALSE(objcount::is_object_value(value, level));
    }
  }
  // A histogram without pixels has no threshold either.
  EXPECT_FALSE(objcount::otsu_threshold(ValueHistogram(256, 0)).has_value());
}

// Objects above t, or at t and below when dark.
TEST(OtsuLevel, ObjectsLieAboveTheThresholdOrAtAndBelowIt) {
  const ValueHistogram histogram = histogram_of({{10, 500}, {200, 500}});
  const int t = *objcount::otsu_threshold(histogram);
  const objcount::ObjectLevel light = objcount::otsu_level(histogram, false);
  const objcount::ObjectLevel dark = objcount::otsu_level(histogram, true);
  // Light objects start at the level and dark ones end just below it, so one level of t + 1 serves
  // both. If t is 10, the level is 11: value 10 is an object only when dark, and 11 only when
  // light.
  EXPECT_EQ(light.level, t + 1);
  EXPECT_EQ(dark.level, t + 1);
  EXPECT_FALSE(objcount::is_object_value(t, light));
  EXPECT_TRUE(objcount::is_object_value(t + 1, light));
  EXPECT_TRUE(objcount::is_object_value(t, dark));
  EXPECT_FALSE(objcount::is_object_value(t + 1, dark));
}

}  // namespace
