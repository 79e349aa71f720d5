// Reads pictures as a run reads a sample and writes what it read of each
// as a PNG (one channel or three, as read), for tests that hold the
// reading to another decoder's.
//
//   read_sample FILE OUT.png [FILE OUT.png]...
//       prints a line for each FILE: "read" once its PNG is written, or
//       "refused: REASON"

#include <cstdio>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "picture_files/sample_file.h"

int main(int argc, char** argv) {
  if (argc < 3 || argc % 2 == 0) {
    std::fputs("usage: read_sample FILE OUT.png [FILE OUT.png]...\n", stderr);
    return 2;
  }
  for (int k = 1; k + 1 < argc; k += 2) {
    cv::Mat picture;
    std::string why;
    if (!objcount::load_sample(argv[k], picture, why)) {
      std::printf("refused: %s\n",
                  objcount::why_sample_not_loaded(argv[k], why).c_str());
    } else if (!cv::imwrite(argv[k + 1], picture)) {
      return 3;
    } else {
      std::puts("read");
    }
  }
  return 0;
}
