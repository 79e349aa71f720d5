// How long reading a sample takes, file by file: each file is read as a
// run reads a sample, in rounds that take the files in turn (so that a
// busy moment of the machine falls on all alike), and the median of the
// rounds is printed in milliseconds.
//
//   bench_reading ROUNDS FILE...

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

#include "picture_files/sample_file.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fputs("usage: bench_reading ROUNDS FILE...\n", stderr);
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[1]));
  const int files = argc - 2;
  std::vector<std::vector<double>> times(static_cast<std::size_t>(files));
  std::vector<cv::Mat> pictures(static_cast<std::size_t>(files));
  for (int round = 0; round < rounds; ++round) {
    for (int f = 0; f < files; ++f) {
      std::string why;
      const auto start = std::chrono::steady_clock::now();
      const bool read = objcount::load_sample(
          argv[f + 2], pictures[static_cast<std::size_t>(f)], why);
      const auto end = std::chrono::steady_clock::now();
      if (!read) {
        std::fprintf(stderr, "bench_reading: %s: %s\n", argv[f + 2],
                     objcount::why_sample_not_loaded(argv[f + 2], why).c_str());
        return 1;
      }
      times[static_cast<std::size_t>(f)].push_back(
          std::chrono::duration<double, std::milli>(end - start).count());
    }
  }
  for (int f = 0; f < files; ++f) {
    std::vector<double>& t = times[static_cast<std::size_t>(f)];
    std::sort(t.begin(), t.end());
    std::printf("%-40s %8.2f ms\n", argv[f + 2], t[t.size() / 2]);
  }
  return 0;
}
