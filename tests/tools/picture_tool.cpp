// Small picture checks for the end-to-end tests.
//   picture_tool size FILE      prints "WIDTH HEIGHT CHANNELS" as stored
//   picture_tool same FILE FILE exits 0 when both show the same pixels,
//                               a grey picture counting as its grey level in
//                               all three colours
//   picture_tool squares N FILE writes a picture of N separate 8 x 8 red
//                               squares (64 pixels each)
//   picture_tool header W H FILE writes only the header of a 24-bit BMP
//                               claiming W x H pixels
//   picture_tool close SHOT FILE exits 0 when the screenshot shows FILE
//                               scaled to the shot's size as objcount
//                               scales (area averaging), give or take a
//                               little in each channel
//   picture_tool photo W H FILE writes a photograph-like W x H picture:
//                               smooth shading, discs and grain
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

#include "picture_files/reader_module.h"
#include "test_pictures.h"

namespace {

int print_size(const char* file) {
  const cv::Mat picture = cv::imread(file, objcount::SAMPLE_READ_FLAGS);
  if (picture.empty()) return 1;
  std::printf("%d %d %d\n", picture.cols, picture.rows, picture.channels());
  return 0;
}

int compare(const char* first, const char* second) {
  const cv::Mat a = cv::imread(first, cv::IMREAD_COLOR);
  const cv::Mat b = cv::imread(second, cv::IMREAD_COLOR);
  if (a.empty() || b.empty()) return 2;
  if (a.size() != b.size()) {
    std::printf("sizes differ: %dx%d and %dx%d\n", a.cols, a.rows, b.cols,
                b.rows);
    return 1;
  }
  cv::Mat differs;
  cv::compare(a.reshape(1), b.reshape(1), differs, cv::CMP_NE);
  const int count = cv::countNonZero(differs);
  if (count != 0) std::printf("%d channel values differ\n", count);
  return count == 0 ? 0 : 1;
}

int compare_scaled(const char* shot_file, const char* picture_file) {
  const cv::Mat shot = cv::imread(shot_file, cv::IMREAD_COLOR);
  const cv::Mat picture = cv::imread(picture_file, cv::IMREAD_COLOR);
  if (shot.empty() || picture.empty()) return 2;
  // A picture smaller than the toolkit's smallest window sits centred in
  // it; the largest centred rectangle of the picture's aspect is compared.
  // The picture is shown at floor(W * s) x floor(H * s) for one factor s;
  // when no s gives the shot's size, the window is padded.
  const double w = picture.cols, h = picture.rows;
  const double across = shot.cols / w, down = shot.rows / h;
  const double scale = std::min(across, down);
  const bool padded = std::max(across, down) >=
                      std::min((shot.cols + 1) / w, (shot.rows + 1) / h);
  const cv::Size shown =
      padded ? cv::Size(std::max(1, static_cast<int>(picture.cols * scale)),
                        std::max(1, static_cast<int>(picture.rows * scale)))
             : shot.size();
  const cv::Rect inside((shot.cols - shown.width) / 2,
                        (shot.rows - shown.height) / 2, shown.width,
                        shown.height);
  cv::Mat scaled, difference;
  cv::resize(picture, scaled, shown, 0, 0, cv::INTER_AREA);
  cv::absdiff(scaled, shot(inside), difference);
  const cv::Scalar mean = cv::mean(difference);
  const double worst = std::max({mean[0], mean[1], mean[2]});
  std::printf("mean difference %.2f\n", worst);
  return worst <= 2.0 ? 0 : 1;
}

int write_photo(int width, int height, const char* file) {
  cv::Mat picture(height, width, CV_8UC3);
  for (int i = 0; i < height; ++i) {
    for (int j = 0; j < width; ++j) {
      picture.at<cv::Vec3b>(i, j) = {static_cast<uchar>(255 * j / width),
                                     static_cast<uchar>(80),
                                     static_cast<uchar>(255 * i / height)};
    }
  }
  cv::RNG rng(7);
  for (int d = 0; d < 40; ++d) {
    cv::circle(picture, {rng.uniform(0, width), rng.uniform(0, height)},
               rng.uniform(1, std::max(2, width / 20)),
               cv::Scalar(rng.uniform(0, 256), rng.uniform(0, 256),
                          rng.uniform(0, 256)),
               cv::FILLED);
  }
  cv::Mat grain(picture.size(), CV_8UC3);
  rng.fill(grain, cv::RNG::UNIFORM, 0, 12);
  picture += grain;
  return cv::imwrite(file, picture) ? 0 : 1;
}

int write_squares(int count, const char* file) {
  return cv::imwrite(file, objcount_test::grid_of_squares(count)) ? 0 : 1;
}

void put_le(std::string& bytes, std::uint32_t value, int size) {
  for (int b = 0; b < size; ++b) bytes += static_cast<char>(value >> (8 * b));
}

int write_header(std::uint32_t width, std::uint32_t height, const char* file) {
  std::string bytes = "BM";
  const std::uint32_t row = (width * 3 + 3) / 4 * 4;
  put_le(bytes, 54 + row * height, 4);  // file size (may wrap; unused)
  put_le(bytes, 0, 4);
  put_le(bytes, 54, 4);  // pixel data offset
  put_le(bytes, 40, 4);  // info header size
  put_le(bytes, width, 4);
  put_le(bytes, height, 4);
  put_le(bytes, 1, 2);   // planes
  put_le(bytes, 24, 2);  // bits per pixel
  put_le(bytes, 0, 4);   // no compression
  for (int field = 0; field < 5; ++field) put_le(bytes, 0, 4);
  std::ofstream(file, std::ios::binary) << bytes;
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  if (mode == "size" && argc == 3) return print_size(argv[2]);
  if (mode == "same" && argc == 4) return compare(argv[2], argv[3]);
  if (mode == "squares" && argc == 4) {
    return write_squares(std::atoi(argv[2]), argv[3]);
  }
  if (mode == "header" && argc == 5) {
    return write_header(
        static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)),
        static_cast<std::uint32_t>(std::strtoul(argv[3], nullptr, 10)),
        argv[4]);
  }
  if (mode == "close" && argc == 4) return compare_scaled(argv[2], argv[3]);
  if (mode == "photo" && argc == 5) {
    return write_photo(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  }
  std::fputs("usage: picture_tool size|same|squares|header|close|photo ...\n",
             stderr);
  return 2;
}
