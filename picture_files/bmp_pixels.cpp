#include "picture_files/bmp_pixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace objcount {

namespace {

int row_of(const BmpLayout& layout, int stored) {
  return layout.bottom_up ? layout.height - 1 - stored : stored;
}

std::uint32_t pixel_at(const uchar* stored, int j, int bits) {
  if (bits == 16) {
    const uchar* p = stored + std::ptrdiff_t{2} * j;
    return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8;
  }
  const uchar* p = stored + std::ptrdiff_t{4} * j;
  return std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 |
         std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24;
}

uchar scaled(std::uint32_t value, int bits) {
  const std::uint64_t most = (std::uint64_t{1} << bits) - 1;
  return static_cast<uchar>(std::uint64_t{value} * 255 / most);
}

void convert_fields(const uchar* stored, const BmpLayout& layout,
                    const PixelTables& tables, uchar* out) {
  if (tables.bytes_in_order) {
    for (int j = 0; j < layout.width; ++j) {
      std::memcpy(out + std::ptrdiff_t{3} * j, stored + std::ptrdiff_t{4} * j,
                  3);
    }
    return;
  }
  for (int j = 0; j < layout.width; ++j) {
    const std::uint32_t pixel = pixel_at(stored, j, layout.bits);
    for (std::size_t c = 0; c < 3; ++c) {
      const BitField& field = layout.fields[c];
      const std::uint32_t value = static_cast<std::uint32_t>(
          (std::uint64_t{pixel} >> field.shift) &
          ((std::uint64_t{1} << field.bits) - 1));
      out[std::ptrdiff_t{3} * j + static_cast<std::ptrdiff_t>(c)] =
          tables.levels[c].empty() ? scaled(value, field.bits)
                                   : tables.levels[c][value];
    }
  }
}

uchar index_at(const uchar* stored, int j, int bits) {
  if (bits == 8) return stored[j];
  if (bits == 4) {
    const uchar pair = stored[j / 2];
    return static_cast<uchar>(j % 2 == 0 ? pair >> 4 : pair & 0x0F);
  }
  return static_cast<uchar>((stored[j / 8] >> (7 - j % 8)) & 1);
}

// A row of indices of BITS each through the palette; in place where both
// are one byte a pixel.
template <int BITS>
void convert_indices_of(const uchar* stored, const BmpLayout& layout,
                        uchar* out) {
  if (layout.grey_palette) {
    for (int j = 0; j < layout.width; ++j) {
      out[j] = layout.palette[index_at(stored, j, BITS)][0];
    }
    return;
  }
  for (int j = 0; j < layout.width; ++j) {
    std::memcpy(out + std::ptrdiff_t{3} * j,
                layout.palette[index_at(stored, j, BITS)].val, 3);
  }
}

void convert_indices(const uchar* stored, const BmpLayout& layout, uchar* out,
                     int bits) {
  if (bits == 8) {
    convert_indices_of<8>(stored, layout, out);
  } else if (bits == 4) {
    convert_indices_of<4>(stored, layout, out);
  } else {
    convert_indices_of<1>(stored, layout, out);
  }
}

// Where the RLE data has got to, in the file's order of rows.
struct RlePosition {
  int x = 0;
  int y = 0;
};

const char* const ENDS_EARLY = "RLE data that ends before its end-of-picture";

// A row as RLE data may cover it: its pixels, and the padding an
// uncompressed row would have (ImageMagick encodes that too), which is
// dropped.
std::int64_t padded_width(const BmpLayout& layout) {
  return static_cast<std::int64_t>(bmp_row_bytes(layout) * 8 /
                                   static_cast<std::uint64_t>(layout.bits));
}

// Why a run of `count` pixels from the position cannot be, if it cannot:
// past its row's padding or past the picture.
const char* check_run(const RlePosition& at, int count,
                      const BmpLayout& layout) {
  if (at.y >= layout.height) return "an RLE run past the end of the picture";
  if (at.x + count > padded_width(layout)) {
    return "an RLE run past the end of its row";
  }
  return nullptr;
}

// How many of a run's pixels fall within the row's pixels.
int within_row(const RlePosition& at, int count, const BmpLayout& layout) {
  return std::max(0, std::min(count, layout.width - at.x));
}

// Absolute runs: `count` indices stored one a byte or two a byte, padded
// to a whole number of 16-bit words.
std::size_t absolute_bytes(int count, bool four_bits) {
  const std::size_t bytes = four_bits ? (static_cast<std::size_t>(count) + 1) / 2
                                      : static_cast<std::size_t>(count);
  return bytes + bytes % 2;
}

void put_run(uchar* out, int count, uchar value, bool four_bits) {
  if (!four_bits) {
    std::memset(out, value, static_cast<std::size_t>(count));
    return;
  }
  const uchar pair[2] = {static_cast<uchar>(value >> 4),
                         static_cast<uchar>(value & 0x0F)};
  for (int k = 0; k < count; ++k) out[k] = pair[k % 2];
}

void put_absolute(uchar* out, const uchar* stored, int count, bool four_bits) {
  if (!four_bits) {
    std::memcpy(out, stored, static_cast<std::size_t>(count));
    return;
  }
  for (int k = 0; k < count; ++k) out[k] = index_at(stored, k, 4);
}

// The indices of the RLE data into `indices`, one byte a pixel.
const char* decode_indices(const uchar* data, std::size_t size,
                           const BmpLayout& layout, cv::Mat& indices) {
  const bool four_bits = layout.compression == BmpCompression::rle4;
  RlePosition at;
  std::size_t p = 0;
  for (;;) {
    if (size - p < 2) return ENDS_EARLY;
    const int count = data[p];
    const uchar value = data[p + 1];
    p += 2;
    if (count > 0) {
      if (const char* why = check_run(at, count, layout)) return why;
      put_run(indices.ptr(row_of(layout, at.y)) + at.x,
              within_row(at, count, layout), value, four_bits);
      at.x += count;
    } else if (value == 0) {  // end of line
      at.x = 0;
      ++at.y;
    } else if (value == 1) {  // end of picture
      return nullptr;
    } else if (value == 2) {  // delta
      if (size - p < 2) return ENDS_EARLY;
      at.x += data[p];
      at.y += data[p + 1];
      p += 2;
      if (at.x > padded_width(layout) || at.y > layout.height ||
          (at.y == layout.height && at.x > 0)) {
        return "an RLE delta past the end of the picture";
      }
    } else {  // an absolute run of `value` indices
      const std::size_t bytes = absolute_bytes(value, four_bits);
      if (size - p < bytes) return ENDS_EARLY;
      if (const char* why = check_run(at, value, layout)) return why;
      put_absolute(indices.ptr(row_of(layout, at.y)) + at.x, data + p,
                   within_row(at, value, layout), four_bits);
      at.x += value;
      p += bytes;
    }
  }
}

}  // namespace

PixelTables pixel_tables(const BmpLayout& layout) {
  PixelTables tables;
  if (layout.bits != 16 && layout.bits != 32) return tables;
  const auto& f = layout.fields;
  tables.bytes_in_order = layout.bits == 32 && f[0].shift == 0 &&
                          f[1].shift == 8 && f[2].shift == 16 &&
                          f[0].bits == 8 && f[1].bits == 8 && f[2].bits == 8;
  for (std::size_t c = 0; c < 3; ++c) {
    if (f[c].bits > 16) continue;
    const std::uint32_t values = std::uint32_t{1} << f[c].bits;
    tables.levels[c].resize(values);
    for (std::uint32_t v = 0; v < values; ++v) {
      tables.levels[c][v] = scaled(v, f[c].bits);
    }
  }
  return tables;
}

void convert_bmp_rows(const uchar* rows, int first, int count,
                      const BmpLayout& layout, const PixelTables& tables,
                      cv::Mat& picture) {
  const std::uint64_t stride = bmp_row_bytes(layout);
  for (int r = first; r < first + count; ++r) {
    const uchar* stored = rows + stride * static_cast<std::uint64_t>(r - first);
    uchar* out = picture.ptr(row_of(layout, r));
    if (layout.bits <= 8) {
      convert_indices(stored, layout, out, layout.bits);
    } else if (layout.bits == 24) {
      std::memcpy(out, stored, std::size_t{3} * static_cast<std::size_t>(layout.width));
    } else {
      convert_fields(stored, layout, tables, out);
    }
  }
}

std::string decode_bmp_rle(const uchar* data, std::size_t size,
                           const BmpLayout& layout, cv::Mat& picture) {
  // A grey picture takes the indices itself, then their levels in place.
  cv::Mat indices;
  if (picture.channels() == 1) {
    indices = picture;
  } else {
    indices.create(layout.height, layout.width, CV_8UC1);
  }
  indices.setTo(0);
  if (const char* why = decode_indices(data, size, layout, indices)) return why;
  for (int i = 0; i < layout.height; ++i) {
    convert_indices(indices.ptr(i), layout, picture.ptr(i), 8);
  }
  return {};
}

}  // namespace objcount
