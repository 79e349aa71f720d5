// The floor for a whole run: reads Sample0.bmp .. Sample3.bmp the way
// objcount does and writes each back as Result0.bmp .. Result3.bmp, with no
// analysis in between.

#include <string>

#include <opencv2/imgcodecs.hpp>

int main() {
  for (int n = 0; n < 4; ++n) {
    const std::string digit = std::to_string(n);
    const cv::Mat picture = cv::imread(
        "Sample" + digit + ".bmp", cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR);
    if (picture.empty() || !cv::imwrite("Result" + digit + ".bmp", picture)) {
      return 1;
    }
  }
  return 0;
}
