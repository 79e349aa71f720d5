#include "picture_files/png_writer.h"

#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

#include <png.h>
#include <zlib.h>

#include "picture_files/run_deflate.h"

namespace objcount {

namespace {

struct Encoding {
  std::vector<unsigned char>* png = nullptr;
  std::jmp_buf stop;
  std::string said;
  bool short_of_memory = false;
};

Encoding& encoding_of(png_structp png) {
  return *static_cast<Encoding*>(png_get_error_ptr(png));
}

[[noreturn]] void on_error(png_structp png, png_const_charp text) {
  Encoding& e = encoding_of(png);
  if (e.said.empty()) e.said = text;
  std::longjmp(e.stop, 1);
}

void on_warning(png_structp, png_const_charp) {}

void append_bytes(png_structp png, png_bytep bytes, png_size_t count) {
  auto& e = *static_cast<Encoding*>(png_get_io_ptr(png));
  try {
    e.png->insert(e.png->end(), bytes, bytes + count);
  } catch (const std::bad_alloc&) {
    e.short_of_memory = true;
    png_error(png, "out of memory");
  }
}

void no_flush(png_structp) {}

// A result picture holds a few colours: black, white, the numbers' and
// the marks'. Written as indices into a palette of them, zlib has a third
// of the bytes to go through, and the file decodes to the same pixels.
constexpr std::size_t MOST_COLOURS = 256;

std::uint32_t colour_at(const std::uint8_t* pixel) {
  return std::uint32_t{pixel[0]} | std::uint32_t{pixel[1]} << 8 |
         std::uint32_t{pixel[2]} << 16;
}

struct Palette {
  std::vector<std::uint32_t> colours;  // blue, green, red packed
  // The index of a colour, the last one met first, as long runs have it.
  std::uint32_t last = 0;
  std::uint8_t last_index = 0;
};

// Adds the colour if new; false once there are too many for a palette.
bool index_of(Palette& palette, std::uint32_t colour, std::uint8_t& index) {
  if (colour == palette.last && !palette.colours.empty()) {
    index = palette.last_index;
    return true;
  }
  std::size_t k = 0;
  while (k < palette.colours.size() && palette.colours[k] != colour) ++k;
  if (k == palette.colours.size()) {
    if (k == MOST_COLOURS) return false;
    palette.colours.push_back(colour);
  }
  palette.last = colour;
  palette.last_index = index = static_cast<std::uint8_t>(k);
  return true;
}

// Eight pixels, 24 bytes, of one colour, as three words to compare with.
struct EightOfOne {
  std::uint64_t words[3] = {};
};

EightOfOne eight_of(std::uint32_t colour) {
  std::uint8_t bytes[24];
  for (std::size_t k = 0; k < 24; k += 3) {
    bytes[k] = static_cast<std::uint8_t>(colour);
    bytes[k + 1] = static_cast<std::uint8_t>(colour >> 8);
    bytes[k + 2] = static_cast<std::uint8_t>(colour >> 16);
  }
  EightOfOne eight;
  std::memcpy(eight.words, bytes, sizeof bytes);
  return eight;
}

bool all_of(const std::uint8_t* pixels, const EightOfOne& eight) {
  std::uint64_t words[3];
  std::memcpy(words, pixels, sizeof words);
  return ((words[0] ^ eight.words[0]) | (words[1] ^ eight.words[1]) |
          (words[2] ^ eight.words[2])) == 0;
}

// No filter (a row of one value needs none), and zlib's fastest level
// with its run-length strategy: measured the fastest for the smallest
// files on white regions on black.
void choose_settings(png_structp png, png_infop info, const cv::Mat& picture) {
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.cols),
               static_cast<png_uint_32>(picture.rows), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, Z_BEST_SPEED);
  png_set_compression_strategy(png, Z_RLE);
  png_set_bgr(png);
}

// libpng's steps, between the jump back on an error and its cleanup;
// nothing here holds what a long jump would leak.
bool write_rows(png_structp png, png_infop info, const cv::Mat& picture,
                Encoding& e) {
  if (setjmp(e.stop) != 0) return false;
  png_set_write_fn(png, &e, append_bytes, no_flush);
  choose_settings(png, info, picture);
  png_write_info(png, info);
  for (int i = 0; i < picture.rows; ++i) {
    png_write_row(png, picture.ptr<png_byte>(i));
  }
  png_write_end(png, info);
  return true;
}

// A picture of more than 256 colours, through libpng.
bool encode_true_colour(const cv::Mat& picture, std::vector<unsigned char>& png,
                        std::string& why) {
  Encoding e;
  e.png = &png;
  png_structp writer =
      png_create_write_struct(PNG_LIBPNG_VER_STRING, &e, on_error, on_warning);
  png_infop info = writer != nullptr ? png_create_info_struct(writer) : nullptr;
  const bool written = info != nullptr && write_rows(writer, info, picture, e);
  png_destroy_write_struct(&writer, &info);
  if (e.short_of_memory) throw std::bad_alloc();
  if (!written) why = e.said.empty() ? "libpng could not start" : e.said;
  return written;
}

void put_u32(std::vector<unsigned char>& png, std::uint32_t value) {
  for (const int shift : {24, 16, 8, 0}) {
    png.push_back(static_cast<unsigned char>(value >> shift));
  }
}

void put_chunk(std::vector<unsigned char>& png, const char* type,
               const std::vector<unsigned char>& data) {
  put_u32(png, static_cast<std::uint32_t>(data.size()));
  const std::size_t start = png.size();
  png.insert(png.end(), type, type + 4);
  png.insert(png.end(), data.begin(), data.end());
  put_u32(png,
          static_cast<std::uint32_t>(crc32(
              0, png.data() + start, static_cast<uInt>(png.size() - start))));
}

// Each row's filter byte (0: none) and its pixels' indices, as runs,
// the palette made as the colours come; false at a 257th colour.
bool deflate_rows(const cv::Mat& picture, Palette& palette, RunDeflate& runs) {
  start_stream(runs);
  for (int i = 0; i < picture.rows; ++i) {
    add_run(runs, 0, 1);
    const std::uint8_t* row = picture.ptr<std::uint8_t>(i);
    int j = 0;
    while (j < picture.cols) {
      std::uint8_t index = 0;
      if (!index_of(palette, colour_at(row + std::ptrdiff_t{3} * j), index)) {
        return false;
      }
      const EightOfOne run = eight_of(palette.last);
      int end = j + 1;
      while (end + 8 <= picture.cols &&
             all_of(row + std::ptrdiff_t{3} * end, run)) {
        end += 8;
      }
      while (end < picture.cols &&
             colour_at(row + std::ptrdiff_t{3} * end) == palette.last) {
        ++end;
      }
      add_run(runs, index, static_cast<std::uint64_t>(end - j));
      j = end;
    }
  }
  finish_stream(runs);
  return true;
}

// A picture of 256 colours or fewer: indices into a palette of them, in
// a stream of runs made here, in one pass over the picture; false for a
// picture of more colours.
bool encode_indexed(const cv::Mat& picture, std::vector<unsigned char>& png) {
  Palette palette;
  RunDeflate runs;
  if (!deflate_rows(picture, palette, runs)) return false;
  static const unsigned char SIGNATURE[] = {0x89, 'P',  'N',  'G',
                                            '\r', '\n', 0x1A, '\n'};
  png.assign(std::begin(SIGNATURE), std::end(SIGNATURE));
  std::vector<unsigned char> header;
  put_u32(header, static_cast<std::uint32_t>(picture.cols));
  put_u32(header, static_cast<std::uint32_t>(picture.rows));
  // 8 bits an index, a palette, deflate, no filter, no interlace.
  header.insert(header.end(), {8, 3, 0, 0, 0});
  put_chunk(png, "IHDR", header);
  std::vector<unsigned char> entries;
  for (const std::uint32_t colour : palette.colours) {
    entries.insert(entries.end(), {static_cast<unsigned char>(colour >> 16),
                                   static_cast<unsigned char>(colour >> 8),
                                   static_cast<unsigned char>(colour)});
  }
  put_chunk(png, "PLTE", entries);
  put_chunk(png, "IDAT", runs.out);
  put_chunk(png, "IEND", {});
  return true;
}

}  // namespace

bool encode_png(const cv::Mat& picture, std::vector<unsigned char>& png,
                std::string& why) {
  png.clear();
  if (encode_indexed(picture, png)) return true;
  png.clear();
  return encode_true_colour(picture, png, why);
}

}  // namespace objcount
