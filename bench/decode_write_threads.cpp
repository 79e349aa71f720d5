// The plain floor for a run over many pictures: on every processor, each
// thread takes the next picture named on the command line, decodes it
// with the library's reader into a cv::Mat, and writes it as Result<n>.bmp
// (n its place in the list) from a buffer of the file's size with
// write(2). Nothing else: no analysis, no reports. With --own, the
// program's own readers decode; with --decode-only, nothing is written.
//
//   decode_write_threads [--own] [--decode-only] PICTURE...

#include <atomic>
#include <cstdint>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>

#include "picture_files/sample_file.h"
#include "plain_files.h"

namespace {

void put_le(std::vector<char>& bytes, std::size_t at, std::uint32_t value,
            int size) {
  for (int k = 0; k < size; ++k) {
    bytes[at + static_cast<std::size_t>(k)] =
        static_cast<char>((value >> (8 * k)) & 0xFF);
  }
}

// A bottom-up BMP of three 8-bit channels, rows padded to four bytes.
std::vector<char> bmp_of(const cv::Mat& picture) {
  const auto width = static_cast<std::uint32_t>(picture.cols);
  const auto height = static_cast<std::uint32_t>(picture.rows);
  const std::uint32_t row_bytes = (3 * width + 3) / 4 * 4;
  const std::uint32_t pixel_bytes = row_bytes * height;
  std::vector<char> bytes(54 + pixel_bytes, 0);
  bytes[0] = 'B';
  bytes[1] = 'M';
  put_le(bytes, 2, 54 + pixel_bytes, 4);
  put_le(bytes, 10, 54, 4);
  put_le(bytes, 14, 40, 4);
  put_le(bytes, 18, width, 4);
  put_le(bytes, 22, height, 4);
  put_le(bytes, 26, 1, 2);
  put_le(bytes, 28, 24, 2);
  put_le(bytes, 34, pixel_bytes, 4);
  cv::Mat colour = picture;
  if (picture.channels() == 1)
    cv::merge(std::vector<cv::Mat>(3, picture), colour);
  for (std::uint32_t i = 0; i < height; ++i) {
    std::memcpy(bytes.data() + 54 + static_cast<std::size_t>(row_bytes) * i,
                colour.ptr(static_cast<int>(height - 1 - i)),
                std::size_t{3} * width);
  }
  return bytes;
}

}  // namespace

cv::Mat decoded(const std::string& name, bool own) {
  if (!own) return cv::imread(name, cv::IMREAD_UNCHANGED);
  cv::Mat picture;
  std::string why;
  if (!objcount::load_sample(name.c_str(), picture, why)) picture.release();
  return picture;
}

int main(int argc, char** argv) {
  std::vector<std::string> pictures(argv + 1, argv + argc);
  bool own = false;
  bool write = true;
  while (!pictures.empty() && pictures.front().rfind("--", 0) == 0) {
    own = own || pictures.front() == "--own";
    write = write && pictures.front() != "--decode-only";
    pictures.erase(pictures.begin());
  }
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  const unsigned processors = std::max(1U, std::thread::hardware_concurrency());
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < processors; ++t) {
    threads.emplace_back([&] {
      for (std::size_t n; (n = next.fetch_add(1)) < pictures.size();) {
        const cv::Mat picture = decoded(pictures[n], own);
        if (picture.empty() ||
            (write &&
             !objcount_bench::write_whole("Result" + std::to_string(n) + ".bmp",
                                          bmp_of(picture)))) {
          failed = true;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  return failed ? 1 : 0;
}
