#include "picture_files/bmp_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "picture_files/bmp_layout.h"
#include "picture_files/bmp_pixels.h"
#include "support/whole_io.h"

namespace objcount {

namespace {

// Zero stands for a read that stopped without a system error. Callers clear errno just before
// reading, because a successful call leaves an earlier error's value there.
std::string why_unread(int error) {
  return error == 0 ? std::string("a BMP cut short: the file ends early")
                    : std::string(std::strerror(error));
}

// 24-bit rows go straight from the file into the picture's rows, many rows
// a call, each row's padding into a scrap.
bool read_rows_in_place(int fd, const BmpLayout& layout, cv::Mat& picture) {
  const std::size_t used = static_cast<std::size_t>(layout.width) * 3;
  const auto stride = static_cast<std::size_t>(bmp_row_bytes(layout));
  // A stride is rounded up to four bytes, so at most 3 are left over: width 5 uses 15 of 16. All
  // rows share this scrap, whose contents are not looked at.
  uchar padding[3];
  constexpr int BATCH = 256;  // rows per call, well within IOV_MAX
  // Two entries a row at most, pixels then padding; a width of 4 fills its 12-byte stride and
  // needs one.
  iovec pieces[2 * BATCH];
  for (int first = 0; first < layout.height; first += BATCH) {
    int count = 0;
    for (int r = first; r < first + BATCH && r < layout.height; ++r) {
      // In a bottom-up file of 10 rows, stored row 0 lands in picture row 9, so the pieces run
      // backwards through memory while the file is read forwards.
      const int i = layout.bottom_up ? layout.height - 1 - r : r;
      pieces[count++] = {picture.ptr(i), used};
      if (stride != used) pieces[count++] = {padding, stride - used};
    }
    const auto at = static_cast<off_t>(
        layout.offset + stride * static_cast<std::size_t>(first));
    if (!read_pieces(fd, pieces, count, at)) return false;
  }
  return true;
}

// Other rows are read half a megabyte at a time and converted, so that
// reading a picture takes little memory beyond the picture itself; a
// buffer that small stays in the heap, where the next picture's reading
// finds its pages.
bool read_rows(int fd, const BmpLayout& layout, cv::Mat& picture) {
  if (layout.bits == 24) return read_rows_in_place(fd, layout, picture);
  const PixelTables tables = pixel_tables(layout);
  const auto stride = static_cast<std::size_t>(bmp_row_bytes(layout));
  // At least one row, even when a single stride exceeds the chunk size. With a stride of 1000
  // bytes, 524288 / 1000 gives 524 rows.
  const int rows_per_chunk =
      static_cast<int>(std::max<std::size_t>(1, BMP_READ_CHUNK_BYTES / stride));
  std::vector<uchar> chunk(stride * static_cast<std::size_t>(std::min(
                                        rows_per_chunk, layout.height)));
  for (int first = 0; first < layout.height; first += rows_per_chunk) {
    const int count = std::min(rows_per_chunk, layout.height - first);
    const auto at = static_cast<off_t>(
        layout.offset + stride * static_cast<std::size_t>(first));
    if (!read_fully(fd, chunk.data(), stride * static_cast<std::size_t>(count),
                    at)) {
      return false;
    }
    convert_bmp_rows(chunk.data(), first, count, layout, tables, picture);
  }
  return true;
}

// RLE data is read whole, from the pixels' offset to the file's end.
BmpRead read_rle(int fd, std::uint64_t file_size, const BmpLayout& layout,
                 cv::Mat& picture, std::string& why) {
  // Needs an offset no greater than the file's size, as the unsigned difference would otherwise
  // wrap to a huge count.
  const auto size = static_cast<std::size_t>(file_size - layout.offset);
  // Not cleared first: every byte is read into.
  const std::unique_ptr<uchar[]> data(
      new uchar[std::max<std::size_t>(size, 1)]);
  errno = 0;
  if (!read_fully(fd, data.get(), size, static_cast<off_t>(layout.offset))) {
    why = why_unread(errno);
    return BmpRead::refused;
  }
  why = decode_bmp_rle(data.get(), size, layout, picture);
  return why.empty() ? BmpRead::read : BmpRead::refused;
}

// The start of a regular file, as much of it as a layout is read from.
struct FileHead {
  uchar bytes[BMP_HEAD_BYTES];
  std::size_t size = 0;
  std::uint64_t file_size = 0;
};

// Pipes, directories and devices fail here. A file shorter than the buffer is read to its end, and
// `size` tells how much of `bytes` is filled; after a failure, `bytes` may hold nothing
// meaningful.
bool read_head(int fd, FileHead& head) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return false;
  head.file_size = static_cast<std::uint64_t>(status.st_size);
  head.size = static_cast<std::size_t>(
      std::min<std::uint64_t>(head.file_size, sizeof head.bytes));
  return read_fully(fd, head.bytes, head.size, 0);
}

BmpRead read_open_bmp(int fd, cv::Mat& picture, std::string& why) {
  FileHead head;
  if (!read_head(fd, head) || !is_bmp(head.bytes, head.size)) {
    return BmpRead::not_bmp;
  }
  BmpLayout layout;
  why = read_bmp_layout(head.bytes, head.size, head.file_size, layout);
  if (!why.empty()) return BmpRead::refused;
  create_bmp_picture(layout, picture);
  if (layout.compression != BmpCompression::none) {
    return read_rle(fd, head.file_size, layout, picture, why);
  }
  errno = 0;
  if (!read_rows(fd, layout, picture)) {
    why = why_unread(errno);
    return BmpRead::refused;
  }
  return BmpRead::read;
}

}  // namespace

BmpRead read_bmp(const char* name, cv::Mat& picture, std::string& why) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return BmpRead::not_bmp;
  BmpRead outcome = BmpRead::refused;
  try {
    outcome = read_open_bmp(fd, picture, why);
  } catch (...) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  return outcome;
}

BmpLook look_at_bmp(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  FileHead head;
  const bool read = read_head(fd, head);
  ::close(fd);
  BmpLook look;
  look.bmp = read && is_bmp(head.bytes, head.size);
  BmpLayout layout;
  if (look.bmp &&
      read_bmp_layout(head.bytes, head.size, head.file_size, layout).empty()) {
    look.readable =
        BmpDimensions{layout.width, layout.height, bmp_channels(layout),
                      layout.compression != BmpCompression::none};
  }
  return look;
}

}  // namespace objcount
