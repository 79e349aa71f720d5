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
//   picture_tool coords W H FILE
//                               writes a W x H picture (up to 4096 x 4096)
//                               whose every pixel says where it is
//   picture_tool zoomed SHOT ZOOM
//                               for a screenshot of a coordinate picture
//                               (coords) enlarged ZOOM times: prints the
//                               view's offset "X Y" in screen pixels, and
//                               exits 0 when every pixel of the shot is
//                               the block of the picture pixel it should be
//   picture_tool enlarged SHOT FILE ZOOM X Y
//                               exits 0 when the screenshot shows FILE
//                               enlarged ZOOM times from the offset X Y
//   picture_tool pixel SHOT X Y prints the picture point a coordinate
//                               picture's screenshot shows at X Y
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

// Red: column mod 256; green: row mod 256; blue: the high bits of both.
cv::Vec3b coordinate_colour(int x, int y) {
  return {static_cast<uchar>((x >> 8) | (y >> 8) << 4), static_cast<uchar>(y),
          static_cast<uchar>(x)};
}

cv::Point coordinate_of(const cv::Vec3b& colour) {
  return {colour[2] | (colour[0] & 15) << 8, colour[1] | (colour[0] >> 4) << 8};
}

int write_coordinates(int width, int height, const char* file) {
  cv::Mat picture(height, width, CV_8UC3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      picture.at<cv::Vec3b>(y, x) = coordinate_colour(x, y);
    }
  }
  return cv::imwrite(file, picture) ? 0 : 1;
}

// The view a screenshot of picture pixels enlarged `zoom` times shows,
// read off its own pixels, each compared with what it should show.
int check_zoomed(const char* shot_file, int zoom) {
  const cv::Mat shot = cv::imread(shot_file, cv::IMREAD_COLOR);
  if (shot.empty() || zoom < 1) return 2;
  const cv::Point first = coordinate_of(shot.at<cv::Vec3b>(0, 0));
  // How much of the first block lies left of (above) the shot: the block
  // shows for the rest of its width (height).
  int across = 1;
  while (across < zoom && across < shot.cols &&
         shot.at<cv::Vec3b>(0, across) == shot.at<cv::Vec3b>(0, 0)) {
    ++across;
  }
  int down = 1;
  while (down < zoom && down < shot.rows &&
         shot.at<cv::Vec3b>(down, 0) == shot.at<cv::Vec3b>(0, 0)) {
    ++down;
  }
  const int left_out = zoom - across;
  const int top_out = zoom - down;
  const cv::Point offset(first.x * zoom + left_out, first.y * zoom + top_out);
  std::printf("%d %d\n", offset.x, offset.y);
  int wrong = 0;
  for (int y = 0; y < shot.rows; ++y) {
    for (int x = 0; x < shot.cols; ++x) {
      const cv::Vec3b expected =
          coordinate_colour((x + offset.x) / zoom, (y + offset.y) / zoom);
      if (shot.at<cv::Vec3b>(y, x) != expected) ++wrong;
    }
  }
  if (wrong != 0)
    std::fprintf(stderr, "%d pixels are not their block\n", wrong);
  return wrong == 0 ? 0 : 1;
}

int check_enlarged(const char* shot_file, const char* picture_file, int zoom,
                   cv::Point offset) {
  const cv::Mat shot = cv::imread(shot_file, cv::IMREAD_COLOR);
  const cv::Mat picture = cv::imread(picture_file, cv::IMREAD_COLOR);
  if (shot.empty() || picture.empty() || zoom < 1) return 2;
  int wrong = 0;
  for (int y = 0; y < shot.rows; ++y) {
    for (int x = 0; x < shot.cols; ++x) {
      const cv::Point at((x + offset.x) / zoom, (y + offset.y) / zoom);
      if (at.x >= picture.cols || at.y >= picture.rows ||
          shot.at<cv::Vec3b>(y, x) != picture.at<cv::Vec3b>(at)) {
        ++wrong;
      }
    }
  }
  if (wrong != 0) std::fprintf(stderr, "%d pixels differ\n", wrong);
  return wrong == 0 ? 0 : 1;
}

int print_pixel(const char* shot_file, int x, int y) {
  const cv::Mat shot = cv::imread(shot_file, cv::IMREAD_COLOR);
  if (shot.empty() || x < 0 || y < 0 || x >= shot.cols || y >= shot.rows) {
    return 2;
  }
  const cv::Point at = coordinate_of(shot.at<cv::Vec3b>(y, x));
  std::printf("%d %d\n", at.x, at.y);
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
  if (mode == "coords" && argc == 5) {
    return write_coordinates(std::atoi(argv[2]), std::atoi(argv[3]), argv[4]);
  }
  if (mode == "zoomed" && argc == 4) {
    return check_zoomed(argv[2], std::atoi(argv[3]));
  }
  if (mode == "enlarged" && argc == 7) {
    return check_enlarged(argv[2], argv[3], std::atoi(argv[4]),
                          {std::atoi(argv[5]), std::atoi(argv[6])});
  }
  if (mode == "pixel" && argc == 5) {
    return print_pixel(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
  }
  std::fputs(
      "usage: picture_tool "
      "size|same|squares|header|close|photo|coords|zoomed|enlarged|pixel ...\n",
      stderr);
  return 2;
}
