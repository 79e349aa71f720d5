// Writes Sample0.bmp .. Sample3.bmp of about `megapixels` million pixels
// each, one of every benchmark kind, into a folder.
//
//   make_bench_samples FOLDER [MEGAPIXELS]

#include <cstdio>
#include <cstdlib>
#include <string>

#include <opencv2/imgcodecs.hpp>

#include "bench_pictures.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_bench_samples FOLDER [MEGAPIXELS]\n");
    return 2;
  }
  const double megapixels = argc > 2 ? std::atof(argv[2]) : 12;
  const cv::Size size = objcount_bench::size_of(megapixels);
  int n = 0;
  for (auto kind : objcount_bench::ALL_KINDS) {
    const std::string name =
        std::string(argv[1]) + "/Sample" + std::to_string(n++) + ".bmp";
    if (!cv::imwrite(name, objcount_bench::make_picture(kind, size))) {
      std::fprintf(stderr, "cannot write %s\n", name.c_str());
      return 1;
    }
  }
  return 0;
}
