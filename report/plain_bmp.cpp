/*
 * Moves uncompressed 24-bit BMP pictures between files and cv::Mat pixels. Reading maps the file,
 * checks its header and the room its rows need, and copies the rows only when all of that holds;
 * otherwise the answer is not_plain and the picture is left alone. Writing sends a header, then
 * the rows straight from the picture's memory, then sets the file's length. Both directions take
 * the padded row length from row_bytes, so they agree on the layout.
 */
#include "report/plain_bmp.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "analysis/large_pages.h"

namespace objcount {

namespace {

constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr std::uint32_t INFO_HEADER_SIZE = 40;
constexpr std::size_t HEADER_SIZE = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
// The library's limits on what it reads, unless its settings in the
// environment change them.
constexpr std::int64_t MAX_SIDE = 1 << 20;
constexpr std::int64_t MAX_PIXELS = std::int64_t{1} << 30;

struct SizeLimits {
  bool known = true;  // false: a setting this reader does not understand
  std::int64_t width = MAX_SIDE;
  std::int64_t height = MAX_SIDE;
  std::int64_t pixels = MAX_PIXELS;
};

// A setting given as a plain decimal number is applied here as the library
// applies it; any other form leaves the decision to the library.
bool read_setting(const char* name, std::int64_t& limit) {
  const char* text = std::getenv(name);
  if (text == nullptr) return true;
  char* end = nullptr;
  // strtoll reports overflow through errno alone, so it is cleared first. An empty value leaves
  // end at text and "64KB" leaves it at the K; both return false with the limit unchanged.
  errno = 0;
  const long long value = std::strtoll(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 0) return false;
  limit = value;
  return true;
}

SizeLimits size_limits() {
  SizeLimits limits;
  // The first setting not understood ends the chain and the later limits keep their defaults, so
  // known has to be tested before any limit is used.
  limits.known = read_setting("OPENCV_IO_MAX_IMAGE_WIDTH", limits.width) &&
                 read_setting("OPENCV_IO_MAX_IMAGE_HEIGHT", limits.height) &&
                 read_setting("OPENCV_IO_MAX_IMAGE_PIXELS", limits.pixels);
  return limits;
}

// Put together byte by byte, so neither the alignment of p nor the machine's byte order matters.
std::uint32_t le32(const uchar* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint16_t le16(const uchar* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void put32(std::vector<uchar>& bytes, std::size_t at, std::uint32_t value) {
  for (int b = 0; b < 4; ++b) {
    bytes[at + static_cast<std::size_t>(b)] =
        static_cast<uchar>(value >> (8 * b));
  }
}

// Rounds the row up to a multiple of 4: a width of 5 gives 15 bytes, stored as 16; a width of 4
// gives 12 and stays 12.
std::size_t row_bytes(int width) {
  return (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
}

// Where the rows are and how they lie, when the header is one this reader
// takes on.
struct PlainLayout {
  int width = 0;
  int height = 0;
  bool bottom_up = true;
  std::size_t offset = 0;
};

// The layout is filled in before the last check, so it means something only when this returns
// true. The size test comes first because the fields are read at fixed places within those 54
// bytes.
bool plain_layout(const uchar* file, std::size_t size, PlainLayout& layout) {
  if (size < HEADER_SIZE || file[0] != 'B' || file[1] != 'M') return false;
  const uchar* info = file + FILE_HEADER_SIZE;
  const std::uint32_t info_size = le32(info);
  const auto width = static_cast<std::int32_t>(le32(info + 4));
  const auto height = static_cast<std::int32_t>(le32(info + 8));
  const bool usual_header =
      info_size == 40 || info_size == 108 || info_size == 124;
  // A negative height marks rows stored top-down. INT32_MIN is turned away because its absolute
  // value does not fit the int in the layout.
  if (!usual_header || le16(info + 12) != 1 || le16(info + 14) != 24 ||
      le32(info + 16) != 0 || width <= 0 || height == 0 ||
      height == INT32_MIN) {
    return false;
  }
  const std::int64_t rows = std::abs(static_cast<std::int64_t>(height));
  const SizeLimits limits = size_limits();
  // The product is taken in 64 bits, where two 31-bit sides cannot overflow.
  if (!limits.known || width > limits.width || rows > limits.height ||
      width * rows > limits.pixels) {
    return false;
  }
  layout.width = width;
  layout.height = static_cast<int>(rows);
  layout.bottom_up = height > 0;
  layout.offset = le32(file + 10);
  const std::size_t needed = row_bytes(width) * static_cast<std::size_t>(rows);
  // The offset is compared with the size before the subtraction, which would wrap round otherwise.
  // A 5 x 2 picture with its rows at 54 needs 32 bytes more, so a file of 85 bytes is refused and
  // one of 86 accepted.
  return layout.offset >= FILE_HEADER_SIZE + info_size &&
         layout.offset <= size && size - layout.offset >= needed;
}

void copy_rows(const uchar* file, const PlainLayout& layout, cv::Mat& picture) {
  picture.create(layout.height, layout.width, CV_8UC3);
  prefer_large_pages(picture);
  const std::size_t stride = row_bytes(layout.width);
  const std::size_t used = static_cast<std::size_t>(layout.width) * 3;
  for (int i = 0; i < layout.height; ++i) {
    // With 3 rows stored bottom-up, picture row 0 comes from stored row 2 and row 2 from stored
    // row 0.
    const int stored = layout.bottom_up ? layout.height - 1 - i : i;
    std::memcpy(
        picture.ptr(i),
        file + layout.offset + stride * static_cast<std::size_t>(stored), used);
  }
}

// Writes the pieces whole, going on after a short write.
bool write_pieces(int fd, iovec* pieces, int count) {
  while (count > 0) {
    const ssize_t n = ::writev(fd, pieces, count);
    if (n < 0 && errno == EINTR) continue;
    // Nothing written counts as a failure, since trying again could loop for ever.
    if (n <= 0) return false;
    auto done = static_cast<std::size_t>(n);
    // Finished pieces are dropped and the unfinished one is moved on in the caller's array. After
    // 10 bytes of a 15-byte piece, it starts 10 further on with 5 left.
    while (count > 0 && done >= pieces->iov_len) {
      done -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<uchar*>(pieces->iov_base) + done;
      pieces->iov_len -= done;
    }
  }
  return true;
}

// Each row of the picture bottom-up, then its padding, straight from the
// picture's memory.
bool write_rows(int fd, const cv::Mat& picture) {
  static const uchar PADDING[3] = {0, 0, 0};
  const std::size_t used = static_cast<std::size_t>(picture.cols) * 3;
  const std::size_t padding = row_bytes(picture.cols) - used;
  constexpr int BATCH = 256;  // rows per call, well within IOV_MAX
  iovec pieces[2 * BATCH];
  // For 600 rows the batches start at rows 599, 343 and 87. The pieces are filled afresh each time
  // because write_pieces alters them.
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

bool write_all(int fd, const uchar* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

PlainRead decode_plain_bmp(const uchar* file, std::size_t size,
                           cv::Mat& picture) {
  PlainLayout layout;
  if (!plain_layout(file, size, layout)) return PlainRead::not_plain;
  copy_rows(file, layout, picture);
  return PlainRead::read;
}

PlainRead read_plain_bmp(const char* name, cv::Mat& picture) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PlainRead::not_plain;
  struct stat status {};
  PlainRead outcome = PlainRead::not_plain;
  // The header's length is the least worth mapping; an empty file could not be mapped at all.
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      status.st_size >= static_cast<off_t>(HEADER_SIZE)) {
    const auto size = static_cast<std::size_t>(status.st_size);
    void* mapped =
        ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
    if (mapped != MAP_FAILED) {
      // The pixels are copied out here, so the mapping can go straight afterwards.
      outcome =
          decode_plain_bmp(static_cast<const uchar*>(mapped), size, picture);
      ::munmap(mapped, size);
    }
  }
  ::close(fd);
  return outcome;
}

std::vector<uchar> plain_bmp_header(cv::Size size) {
  std::vector<uchar> header(HEADER_SIZE, 0);
  header[0] = 'B';
  header[1] = 'M';
  const std::size_t data =
      row_bytes(size.width) * static_cast<std::size_t>(size.height);
  put32(header, 2, static_cast<std::uint32_t>(HEADER_SIZE + data));
  put32(header, 10, static_cast<std::uint32_t>(HEADER_SIZE));
  put32(header, 14, INFO_HEADER_SIZE);
  put32(header, 18, static_cast<std::uint32_t>(size.width));
  // A positive height declares the bottom-up order that write_rows follows.
  put32(header, 22, static_cast<std::uint32_t>(size.height));
  header[26] = 1;   // planes
  header[28] = 24;  // bits per pixel; no compression, sizes left 0
  return header;
}

// The picture must have three 8-bit channels, and the descriptor must stand at the file's start,
// as the final length is counted from there. That last step cuts off what a longer earlier file
// left behind. A failure stops the chain and leaves the bytes already written.
bool write_plain_bmp(int fd, const cv::Mat& picture) {
  const std::vector<uchar> header = plain_bmp_header(picture.size());
  const auto length = static_cast<off_t>(
      header.size() +
      row_bytes(picture.cols) * static_cast<std::size_t>(picture.rows));
  return write_all(fd, header.data(), header.size()) &&
         write_rows(fd, picture) && ::ftruncate(fd, length) == 0;
}

}  // namespace objcount
