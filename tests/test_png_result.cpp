// Result pictures as PNG: the stream of runs inflates, with its checksum,
// to the bytes given, and a PNG of few colours or many decodes to the
// picture's pixels exactly.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <zlib.h>

#include "picture_files/png_writer.h"
#include "picture_files/run_deflate.h"

namespace {

struct ByteRun {
  std::uint8_t value;
  std::uint64_t count;
};

std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& stream,
                                   std::size_t size) {
  std::vector<std::uint8_t> bytes(size + 1);
  uLongf length = static_cast<uLongf>(bytes.size());
  EXPECT_EQ(uncompress(bytes.data(), &length, stream.data(),
                       static_cast<uLong>(stream.size())),
            Z_OK);
  bytes.resize(length);
  return bytes;
}

// Runs at each length where the copies change: 1 to 4 bytes, a longest
// copy and one or two past it, several, and runs of one value given in
// pieces.
TEST(PngResult, RunsInflateToTheirBytesWithTheirChecksum) {
  const std::vector<std::vector<ByteRun>> cases = {
      {{7, 1}},
      {{0, 2}, {255, 3}, {0, 4}},
      {{9, 258}, {10, 259}, {11, 260}, {12, 261}, {13, 262}},
      {{1, 516}, {2, 517}, {3, 518}, {4, 519}},
      {{200, 1000000}, {143, 1}, {144, 1}, {0, 5}},
      {{5, 3}, {5, 100}, {6, 1}, {5, 2}},
  };
  for (std::size_t c = 0; c < cases.size(); ++c) {
    SCOPED_TRACE(c);
    objcount::RunDeflate deflate;
    objcount::start_stream(deflate);
    std::vector<std::uint8_t> bytes;
    for (const ByteRun& run : cases[c]) {
      objcount::add_run(deflate, run.value, run.count);
      bytes.insert(bytes.end(), run.count, run.value);
    }
    objcount::finish_stream(deflate);
    EXPECT_EQ(inflated(deflate.out, bytes.size()), bytes);
  }
}

cv::Mat decoded(const cv::Mat& picture) {
  std::vector<unsigned char> png;
  std::string why;
  EXPECT_TRUE(objcount::encode_png(picture, png, why)) << why;
  return cv::imdecode(png, cv::IMREAD_UNCHANGED);
}

// A result picture's few colours, a picture of every colour a pixel, one
// of as many colours as a palette holds and one more, and widths that are
// no multiple of the eight pixels compared at once.
TEST(PngResult, DecodesToThePicturesPixels) {
  cv::Mat result(301, 403, CV_8UC3, cv::Scalar::all(0));
  result(cv::Rect(10, 20, 200, 100)).setTo(cv::Scalar::all(255));
  result(cv::Rect(50, 50, 7, 9)).setTo(cv::Scalar(0, 0, 255));
  result(cv::Rect(300, 200, 1, 1)).setTo(cv::Scalar(0, 255, 0));
  cv::Mat noise(97, 131, CV_8UC3);
  cv::RNG(57).fill(noise, cv::RNG::UNIFORM, 0, 256);
  cv::Mat few(13, 11, CV_8UC3);
  cv::RNG(58).fill(few, cv::RNG::UNIFORM, 0, 2);
  few *= 255;
  const cv::Mat one(1, 1, CV_8UC3, cv::Scalar(1, 2, 3));
  // 256 colours, the most a palette holds, and a 257th at the very end.
  cv::Mat most(16, 17, CV_8UC3, cv::Scalar(0, 7, 9));
  for (int c = 0; c < 256; ++c) {
    most.at<cv::Vec3b>(c / 17, c % 17) = cv::Vec3b(static_cast<uchar>(c), 7, 9);
  }
  cv::Mat beyond = most.clone();
  beyond.at<cv::Vec3b>(15, 16) = cv::Vec3b(1, 1, 1);
  for (const cv::Mat& picture : {result, noise, few, one, most, beyond}) {
    SCOPED_TRACE(picture.size());
    const cv::Mat back = decoded(picture);
    ASSERT_EQ(back.type(), CV_8UC3);
    EXPECT_EQ(cv::countNonZero(back.reshape(1) != picture.reshape(1)), 0);
  }
}

}  // namespace
