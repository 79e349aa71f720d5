#include "picture_files/plain_bmp.h"

#include <array>
#include <cerrno>
#include <cstdint>

#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "support/whole_io.h"

namespace objcount {

namespace {

constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr std::uint32_t INFO_HEADER_SIZE = 40;
constexpr std::size_t HEADER_SIZE = FILE_HEADER_SIZE + INFO_HEADER_SIZE;

void put32(uchar* bytes, std::size_t at, std::uint32_t value) {
  for (int b = 0; b < 4; ++b) {
    bytes[at + static_cast<std::size_t>(b)] =
        static_cast<uchar>(value >> (8 * b));
  }
}

// Bytes of a stored row of 3 bytes a pixel, padded to 4.
std::size_t row_bytes(int width) {
  return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

// Each row of the picture bottom-up, then its padding, straight from the
// picture's memory.
bool write_rows(int fd, const cv::Mat& picture) {
  static const uchar PADDING[3] = {0, 0, 0};
  const std::size_t used = static_cast<std::size_t>(picture.cols) * 3;
  const std::size_t padding = row_bytes(picture.cols) - used;
  constexpr int BATCH = 256;  // rows per call, well within IOV_MAX
  iovec pieces[2 * BATCH];
  for (int first = picture.rows - 1; first >= 0; first -= BATCH) {
    int count = 0;
    for (int i = first; i > first - BATCH && i >= 0; --i) {
      pieces[count++] = {const_cast<uchar*>(picture.ptr(i)), used};
      if (padding != 0) {
        pieces[count++] = {const_cast<uchar*>(PADDING), padding};
      }
    }
    if (!write_pieces(fd, pieces, count)) return false;
  }
  return true;
}

}  // namespace

std::size_t plain_bmp_length(cv::Size size) {
  return HEADER_SIZE +
         row_bytes(size.width) * static_cast<std::size_t>(size.height);
}

namespace {

using Header = std::array<uchar, HEADER_SIZE>;

// The header the library's writer gives a 3-channel 8-bit picture. Kept
// off the heap, so that saving a picture needs no memory.
Header header_for(cv::Size size) {
  Header header{};
  header[0] = 'B';
  header[1] = 'M';
  put32(header.data(), 2, static_cast<std::uint32_t>(plain_bmp_length(size)));
  put32(header.data(), 10, static_cast<std::uint32_t>(HEADER_SIZE));
  put32(header.data(), 14, INFO_HEADER_SIZE);
  put32(header.data(), 18, static_cast<std::uint32_t>(size.width));
  put32(header.data(), 22, static_cast<std::uint32_t>(size.height));
  header[26] = 1;   // planes
  header[28] = 24;  // bits per pixel; no compression, sizes left 0
  return header;
}

}  // namespace

bool write_plain_bmp(int fd, const cv::Mat& picture) {
  Header header = header_for(picture.size());
  iovec head = {header.data(), header.size()};
  return write_pieces(fd, &head, 1) && write_rows(fd, picture) &&
         cut_to_length(fd,
                       static_cast<off_t>(plain_bmp_length(picture.size())));
}

bool cut_to_length(int fd, off_t length, SetFileLength set_length) {
  if (set_length(fd, length) == 0) return true;
  const int refused = errno;
  struct stat status {};
  if (::fstat(fd, &status) == 0 && status.st_size == length) return true;
  errno = refused;
  return false;
}

}  // namespace objcount
