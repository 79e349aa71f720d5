#include "picture_files/plain_bmp.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include "picture_files/size_limits.h"
#include "support/large_pages.h"
#include "support/whole_io.h"

namespace objcount {

namespace {

constexpr std::size_t FILE_HEADER_SIZE = 14;
constexpr std::uint32_t INFO_HEADER_SIZE = 40;
constexpr std::size_t HEADER_SIZE = FILE_HEADER_SIZE + INFO_HEADER_SIZE;
std::uint32_t le32(const uchar* p) {
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

std::uint16_t le16(const uchar* p) {
  return static_cast<std::uint16_t>(p[0] | p[1] << 8);
}

void put32(uchar* bytes, std::size_t at, std::uint32_t value) {
  for (int b = 0; b < 4; ++b) {
    bytes[at + static_cast<std::size_t>(b)] =
        static_cast<uchar>(value >> (8 * b));
  }
}

// Bytes of a stored row: 3 per pixel at 24 bits, 1 at 8, padded to 4.
std::size_t row_bytes(int width, int bytes_per_pixel = 3) {
  return (static_cast<std::size_t>(width) *
              static_cast<std::size_t>(bytes_per_pixel) +
          3) /
         4 * 4;
}

// Where the rows are and how they lie, when the header is one this reader
// takes on.
struct PlainLayout {
  int width = 0;
  int height = 0;
  int bits = 24;  // 24, or 8 with a palette
  bool bottom_up = true;
  std::size_t offset = 0;
  // The palette of an 8-bit file, blue, green, red and a spare byte per
  // entry; entries the file does not give are black, as the library has it.
  uchar palette[256][4] = {};
  bool colour_palette = false;
};

// An 8-bit file's palette, which follows the header. The library reads it
// as colour when any entry, given or not, is not a grey.
bool read_palette(const uchar* file, std::size_t size, std::uint32_t info_size,
                  PlainLayout& layout) {
  // `size` is how much of the file's start is at hand.
  const std::uint32_t used = le32(file + FILE_HEADER_SIZE + 32);
  if (used > 256) return false;
  const std::size_t entries = used == 0 ? 256 : used;
  const std::size_t start = FILE_HEADER_SIZE + info_size;
  if (size < start + 4 * entries || layout.offset < start + 4 * entries) {
    return false;
  }
  std::memcpy(layout.palette, file + start, 4 * entries);
  for (const uchar* entry : layout.palette) {
    if (entry[0] != entry[1] || entry[1] != entry[2]) {
      layout.colour_palette = true;
    }
  }
  return true;
}

// `file` holds the first `head` bytes of a file of `size` bytes.
bool plain_layout(const uchar* file, std::size_t head, std::size_t size,
                  PlainLayout& layout) {
  if (head < HEADER_SIZE || file[0] != 'B' || file[1] != 'M') return false;
  const uchar* info = file + FILE_HEADER_SIZE;
  const std::uint32_t info_size = le32(info);
  const auto width = static_cast<std::int32_t>(le32(info + 4));
  const auto height = static_cast<std::int32_t>(le32(info + 8));
  const int bits = le16(info + 14);
  const bool usual_header =
      info_size == 40 || info_size == 108 || info_size == 124;
  if (!usual_header || le16(info + 12) != 1 || (bits != 24 && bits != 8) ||
      le32(info + 16) != 0 || width <= 0 || height == 0 ||
      height == INT32_MIN) {
    return false;
  }
  const std::int64_t rows = std::abs(static_cast<std::int64_t>(height));
  if (!within_codec_limits(width, rows)) return false;
  layout.width = width;
  layout.height = static_cast<int>(rows);
  layout.bits = bits;
  layout.bottom_up = height > 0;
  layout.offset = le32(file + 10);
  if (bits == 8 && !read_palette(file, head, info_size, layout)) return false;
  const std::size_t needed =
      row_bytes(width, bits / 8) * static_cast<std::size_t>(rows);
  return layout.offset >= FILE_HEADER_SIZE + info_size &&
         layout.offset <= size && size - layout.offset >= needed;
}

std::size_t stride_of(const PlainLayout& layout) {
  return row_bytes(layout.width, layout.bits / 8);
}

void create_picture(const PlainLayout& layout, cv::Mat& picture) {
  const bool grey = layout.bits == 8 && !layout.colour_palette;
  picture.create(layout.height, layout.width, grey ? CV_8UC1 : CV_8UC3);
  prefer_large_pages(picture);
}

// An 8-bit row through its palette: the grey level of a grey palette (one
// channel), else the entry's blue, green and red.
void expand_row(const uchar* indices, const PlainLayout& layout, uchar* out) {
  if (!layout.colour_palette) {
    for (int j = 0; j < layout.width; ++j) {
      out[j] = layout.palette[indices[j]][0];
    }
    return;
  }
  for (int j = 0; j < layout.width; ++j) {
    std::memcpy(out + std::ptrdiff_t{3} * j, layout.palette[indices[j]], 3);
  }
}

// Stored rows `first` .. `first + count - 1` (in the file's order, the
// bottom row first unless the file says top-down), from `rows`, into the
// picture.
void convert_rows(const uchar* rows, int first, int count,
                  const PlainLayout& layout, cv::Mat& picture) {
  const std::size_t used = static_cast<std::size_t>(layout.width) * 3;
  for (int r = first; r < first + count; ++r) {
    const uchar* stored =
        rows + stride_of(layout) * static_cast<std::size_t>(r - first);
    const int i = layout.bottom_up ? layout.height - 1 - r : r;
    if (layout.bits == 24) {
      std::memcpy(picture.ptr(i), stored, used);
    } else {
      expand_row(stored, layout, picture.ptr(i));
    }
  }
}

// 24-bit rows go straight from the file into the picture's rows, many rows
// a call, each row's padding into a scrap.
bool read_rows_in_place(int fd, const PlainLayout& layout, cv::Mat& picture) {
  const std::size_t used = static_cast<std::size_t>(layout.width) * 3;
  const std::size_t stride = stride_of(layout);
  uchar padding[3];
  constexpr int BATCH = 256;  // rows per call, well within IOV_MAX
  iovec pieces[2 * BATCH];
  for (int first = 0; first < layout.height; first += BATCH) {
    int count = 0;
    for (int r = first; r < first + BATCH && r < layout.height; ++r) {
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

// 8-bit rows are read half a megabyte at a time and put through the
// palette, so that reading a picture takes little memory beyond the
// picture itself; a buffer that small stays in the heap, where the next
// picture's reading finds its pages.
bool read_rows(int fd, const PlainLayout& layout, cv::Mat& picture) {
  if (layout.bits == 24) return read_rows_in_place(fd, layout, picture);
  const std::size_t stride = stride_of(layout);
  const int rows_per_chunk = static_cast<int>(
      std::max<std::size_t>(1, PLAIN_READ_CHUNK_BYTES / stride));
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
    convert_rows(chunk.data(), first, count, layout, picture);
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

PlainRead decode_plain_bmp(const uchar* file, std::size_t size,
                           cv::Mat& picture) {
  PlainLayout layout;
  if (!plain_layout(file, size, size, layout)) return PlainRead::not_plain;
  create_picture(layout, picture);
  convert_rows(file + layout.offset, 0, layout.height, layout, picture);
  return PlainRead::read;
}

PlainRead read_plain_bmp(const char* name, cv::Mat& picture) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PlainRead::not_plain;
  struct stat status {};
  // The longest header this reader takes on, with a full palette.
  constexpr std::size_t LONGEST_HEAD =
      FILE_HEADER_SIZE + std::size_t{124} + std::size_t{4} * 256;
  uchar head[LONGEST_HEAD];
  PlainRead outcome = PlainRead::not_plain;
  if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
    const auto size = static_cast<std::size_t>(status.st_size);
    const std::size_t head_size = std::min(size, sizeof head);
    PlainLayout layout;
    if (read_fully(fd, head, head_size, 0) &&
        plain_layout(head, head_size, size, layout)) {
      create_picture(layout, picture);
      if (read_rows(fd, layout, picture)) outcome = PlainRead::read;
    }
  }
  ::close(fd);
  return outcome;
}

std::optional<BmpDimensions> read_bmp_dimensions(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  uchar head[HEADER_SIZE];
  const bool read = read_fully(fd, head, sizeof head, 0);
  ::close(fd);
  if (!read || head[0] != 'B' || head[1] != 'M') return std::nullopt;
  const uchar* info = head + FILE_HEADER_SIZE;
  const std::uint32_t info_size = le32(info);
  if (info_size < INFO_HEADER_SIZE) return std::nullopt;
  const auto width = static_cast<std::int32_t>(le32(info + 4));
  const auto height = static_cast<std::int32_t>(le32(info + 8));
  if (width <= 0 || height == 0 || height == INT32_MIN) return std::nullopt;
  return BmpDimensions{width, std::abs(height), le16(info + 14),
                       le32(info + 16) != 0};
}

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
