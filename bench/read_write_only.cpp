// The floor for a whole run: reads Sample0.bmp .. Sample3.bmp the way
// objcount does and writes each back as Result0.bmp .. Result3.bmp, with no
// analysis in between.

#include <string>

#include <opencv2/imgcodecs.hpp>

#include "picture_files/reader_module.h"

int main() {
  for (int n = 0; n < 4; ++n) {
    const std::string digit = std::to_string(n);
    const cv::Mat picture =
        cv::imread("Sample" + digit + ".bmp", objcount::SAMPLE_READ_FLAGS);
    if (picture.empty() || !cv::imwrite("Result" + digit + ".bmp", picture)) {
      return 1;
    }
  }
  return 0;
}
