#include "picture_files/bmp_pixels.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "support/large_pages.h"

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
      const std::uint32_t value =
          static_cast<std::uint32_t>((std::uint64_t{pixel} >> field.shift) &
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
                        const uchar* grey_levels, uchar* out) {
  if (layout.grey_palette) {
    for (int j = 0; j < layout.width; ++j) {
      out[j] = grey_levels[index_at(stored, j, BITS)];
    }
    return;
  }
  for (int j = 0; j < layout.width; ++j) {
    std::memcpy(out + std::ptrdiff_t{3} * j,
                layout.palette[index_at(stored, j, BITS)].val, 3);
  }
}

void convert_indices(const uchar* stored, const BmpLayout& layout,
                     const uchar* grey_levels, uchar* out) {
  if (layout.bits == 8) {
    convert_indices_of<8>(stored, layout, grey_levels, out);
  } else if (layout.bits == 4) {
    convert_indices_of<4>(stored, layout, grey_levels, out);
  } else {
    convert_indices_of<1>(stored, layout, grey_levels, out);
  }
}

// RLE data written straight into the picture, through the palette: the
// position it has got to (in the file's order of rows), and the row there.
// A row as the data may cover it holds its pixels and the padding an
// uncompressed row would have (ImageMagick encodes that too), which is
// dropped.
struct RleWriter {
  const BmpLayout& layout;
  cv::Mat& picture;
  const bool grey;
  const bool four_bits;
  const int padded_width;
  int x = 0;
  int y = 0;
  uchar* row = nullptr;  // null past the last row

  RleWriter(const BmpLayout& of, cv::Mat& into)
      : layout(of),
        picture(into),
        grey(into.channels() == 1),
        four_bits(of.compression == BmpCompression::rle4),
        padded_width(static_cast<int>(bmp_row_bytes(of) * 8 /
                                      static_cast<std::uint64_t>(of.bits))) {
    find_row();
  }
  void find_row() {
    row = y < layout.height ? picture.ptr(row_of(layout, y)) : nullptr;
  }
};

const char* const ENDS_EARLY = "RLE data that ends before its end-of-picture";

// Why a run of `count` pixels from the writer's position cannot be, if it
// cannot: past its row's padding or past the picture.
const char* check_run(const RleWriter& w, int count) {
  if (w.row == nullptr) return "an RLE run past the end of the picture";
  if (w.x + count > w.padded_width) return "an RLE run past the end of its row";
  return nullptr;
}

// `count` pixels of palette index `index` from column x; most runs of a
// photograph are a pixel or two long, so short ones are written as they
// come.
void put_pixels(RleWriter& w, int x, int count, uchar index) {
  const cv::Vec3b& entry = w.layout.palette[index];
  if (w.grey) {
    if (count >= 16) {
      std::memset(w.row + x, entry[0], static_cast<std::size_t>(count));
      return;
    }
    for (int k = 0; k < count; ++k) w.row[x + k] = entry[0];
    return;
  }
  uchar* out = w.row + std::ptrdiff_t{3} * x;
  for (int k = 0; k < count; ++k, out += 3) {
    out[0] = entry[0];
    out[1] = entry[1];
    out[2] = entry[2];
  }
}

// How many of a run's pixels from x fall within the row's pixels.
int within_row(const RleWriter& w, int count) {
  return std::max(0, std::min(count, w.layout.width - w.x));
}

void put_run(RleWriter& w, int count, uchar value) {
  const int n = within_row(w, count);
  if (!w.four_bits) {
    put_pixels(w, w.x, n, value);
  } else {
    const uchar pair[2] = {static_cast<uchar>(value >> 4),
                           static_cast<uchar>(value & 0x0F)};
    for (int k = 0; k < n; ++k) put_pixels(w, w.x + k, 1, pair[k % 2]);
  }
  w.x += count;
}

void put_absolute(RleWriter& w, const uchar* stored, int count) {
  const int n = within_row(w, count);
  for (int k = 0; k < n; ++k) {
    put_pixels(w, w.x + k, 1, w.four_bits ? index_at(stored, k, 4) : stored[k]);
  }
  w.x += count;
}

// Pixels the data skips, from the writer's position to (x, y) in the
// file's order, are palette index 0; the writer moves there.
void skip_to(RleWriter& w, int x, int y) {
  const int width = w.layout.width;
  while (w.y < y && w.row != nullptr) {
    if (w.x < width) put_pixels(w, w.x, width - w.x, 0);
    w.x = 0;
    ++w.y;
    w.find_row();
  }
  w.y = y;
  w.find_row();
  if (w.row != nullptr && w.x < std::min(x, width)) {
    put_pixels(w, w.x, std::min(x, width) - w.x, 0);
  }
  w.x = x;
}

// Absolute runs: `count` indices stored one a byte or two a byte, padded
// to a whole number of 16-bit words.
std::size_t absolute_bytes(int count, bool four_bits) {
  const std::size_t bytes = four_bits
                                ? (static_cast<std::size_t>(count) + 1) / 2
                                : static_cast<std::size_t>(count);
  return bytes + bytes % 2;
}

const char* decode_escape(RleWriter& w, uchar escape, const uchar* data,
                          std::size_t size, std::size_t& p) {
  if (escape == 0) {  // end of line; past the last row, nothing more
    skip_to(w, 0, std::min(w.y + 1, w.layout.height));
  } else if (escape == 2) {  // delta
    if (size - p < 2) return ENDS_EARLY;
    const int x = w.x + data[p];
    const int y = w.y + data[p + 1];
    p += 2;
    if (x > w.padded_width || y > w.layout.height ||
        (y == w.layout.height && x > 0)) {
      return "an RLE delta past the end of the picture";
    }
    skip_to(w, x, y);
  } else {  // an absolute run of `escape` indices
    const std::size_t bytes = absolute_bytes(escape, w.four_bits);
    if (size - p < bytes) return ENDS_EARLY;
    if (const char* why = check_run(w, escape)) return why;
    put_absolute(w, data + p, escape);
    p += bytes;
  }
  return nullptr;
}

// The grey level of each index, eight times over, for runs of up to eight
// pixels written in one store.
struct EightLevels {
  std::uint64_t of[256];
  explicit EightLevels(const BmpLayout& layout) {
    for (std::size_t k = 0; k < 256; ++k) {
      of[k] = layout.palette[k][0] * 0x0101010101010101ULL;
    }
  }
};

// RLE8 data of a grey picture, the most common kind (ImageMagick writes a
// grey photograph so), a run or two of a pixel each for most pixels. The
// position is kept in locals, since a byte stored through the row could
// be anything to the compiler. Runs of up to eight pixels away from the
// row's end are written in one store of eight: the bytes past the run are
// written again by what follows on the row (a later run, or the index 0
// of what is skipped), since every pixel of a row is written in turn.
const char* decode_grey_rle8(const uchar* data, std::size_t size,
                             RleWriter& w) {
  const EightLevels eight(w.layout);
  const int width = w.layout.width;
  const int padded = w.padded_width;
  std::size_t p = 0;
  for (;;) {
    int x = w.x;
    uchar* const row = w.row;
    // The pairs up to the next escape, by a pointer of its own: `p` is
    // handed to the escapes, and would be kept in memory.
    const uchar* pair = data + p;
    // The last pair that can be whole (none when there is less than one).
    const uchar* const last_pair = data + size - std::min<std::size_t>(size, 2);
    while (size >= 2 && pair <= last_pair && pair[0] != 0) {
      const int count = pair[0];
      const uchar value = pair[1];
      pair += 2;
      if (row == nullptr || x + count > padded) {
        w.x = x;
        return check_run(w, count);
      }
      if (count <= 8 && x + 8 <= width) {
        std::memcpy(row + x, &eight.of[value], 8);
      } else if (x < width) {
        std::memset(row + x, static_cast<int>(eight.of[value] & 0xFF),
                    static_cast<std::size_t>(std::min(count, width - x)));
      }
      x += count;
    }
    p = static_cast<std::size_t>(pair - data);
    w.x = x;
    if (size - p < 2) return ENDS_EARLY;
    const uchar escape = data[p + 1];
    p += 2;
    if (escape == 1) {  // end of the picture
      skip_to(w, 0, w.layout.height);
      return nullptr;
    }
    if (const char* why = decode_escape(w, escape, data, size, p)) return why;
  }
}

// Any other RLE data: RLE4, and colour pictures.
const char* decode_rle(const uchar* data, std::size_t size, RleWriter& w) {
  std::size_t p = 0;
  for (;;) {
    if (size - p < 2) return ENDS_EARLY;
    const int count = data[p];
    const uchar value = data[p + 1];
    p += 2;
    if (count > 0) {
      if (const char* why = check_run(w, count)) return why;
      put_run(w, count, value);
    } else if (value == 1) {  // end of the picture
      skip_to(w, 0, w.layout.height);
      return nullptr;
    } else if (const char* why = decode_escape(w, value, data, size, p)) {
      return why;
    }
  }
}

}  // namespace

PixelTables pixel_tables(const BmpLayout& layout) {
  PixelTables tables;
  for (std::size_t k = 0; k < 256; ++k) {
    tables.grey_levels[k] = layout.palette[k][0];
  }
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
      convert_indices(stored, layout, tables.grey_levels, out);
    } else if (layout.bits == 24) {
      std::memcpy(out, stored,
                  std::size_t{3} * static_cast<std::size_t>(layout.width));
    } else {
      convert_fields(stored, layout, tables, out);
    }
  }
}

std::string decode_bmp_rle(const uchar* data, std::size_t size,
                           const BmpLayout& layout, cv::Mat& picture) {
  RleWriter writer(layout, picture);
  const char* why = writer.grey && !writer.four_bits
                        ? decode_grey_rle8(data, size, writer)
                        : decode_rle(data, size, writer);
  return why == nullptr ? std::string() : std::string(why);
}

void create_bmp_picture(const BmpLayout& layout, cv::Mat& picture) {
  picture.create(layout.height, layout.width,
                 bmp_channels(layout) == 1 ? CV_8UC1 : CV_8UC3);
  prefer_large_pages(picture);
}

}  // namespace objcount
