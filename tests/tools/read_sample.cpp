// Reads a picture as a run reads a sample and writes what it read as a
// PNG (one channel or three, as read), for tests that hold the reading to
// another decoder's.
//
//   read_sample FILE OUT.png   status 0 and the PNG; status 1 and the
//                              reason on standard error when FILE cannot
//                              be read

#include <cstdio>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "picture_files/sample_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fputs("usage: read_sample FILE OUT.png\n", stderr);
    return 2;
  }
  cv::Mat picture;
  std::string why;
  if (!objcount::load_sample(argv[1], picture, why)) {
    std::fprintf(stderr, "%s\n",
                 objcount::why_sample_not_loaded(argv[1], why).c_str());
    return 1;
  }
  return cv::imwrite(argv[2], picture) ? 0 : 3;
}
