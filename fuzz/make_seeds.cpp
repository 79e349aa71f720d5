// Writes the fuzzer's seed pictures into a folder: small BMPs of the kinds
// the run reads (colour, grey, with alpha, odd widths, one pixel, regions
// of every size), and JPEGs, PNGs and TIFFs of them.
//
//   make_seeds FOLDER

#include <cstdio>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>

namespace {

cv::Mat regions(cv::Size size, int type) {
  cv::Mat picture(size, type, cv::Scalar::all(0));
  const cv::Scalar red(0, 0, 255, 255);
  cv::rectangle(picture, {2, 2, 9, 7}, red, cv::FILLED);   // 63 pixels
  cv::rectangle(picture, {14, 3, 7, 7}, red, cv::FILLED);  // 49 pixels
  cv::circle(picture, {size.width - 8, size.height - 8}, 6, red, 2);
  cv::line(picture, {0, size.height - 1}, {size.width - 1, 0}, red);
  return picture;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  const struct {
    const char* name;
    cv::Mat picture;
  } seeds[] = {
      {"colour.bmp", regions({40, 30}, CV_8UC3)},
      {"odd-width.bmp", regions({37, 25}, CV_8UC3)},
      {"grey.bmp", regions({33, 20}, CV_8UC1)},
      {"alpha.bmp", regions({30, 24}, CV_8UC4)},
      {"one-pixel.bmp", cv::Mat(1, 1, CV_8UC3, cv::Scalar(0, 0, 200))},
      {"one-row.bmp", cv::Mat(1, 64, CV_8UC3, cv::Scalar(0, 0, 200))},
      {"colour.jpg", regions({40, 30}, CV_8UC3)},
      {"grey.jpg", regions({33, 20}, CV_8UC1)},
      {"colour.png", regions({40, 30}, CV_8UC3)},
      {"alpha.png", regions({30, 24}, CV_8UC4)},
      {"grey.png", regions({33, 20}, CV_8UC1)},
      {"colour.tif", regions({40, 30}, CV_8UC3)},
      {"grey.tif", regions({33, 20}, CV_8UC1)},
  };
  for (const auto& seed : seeds) {
    if (!cv::imwrite(folder + "/" + seed.name, seed.picture)) return 1;
  }
  return 0;
}
