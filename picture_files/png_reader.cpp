#include "picture_files/png_reader.h"

#include <cctype>
#include <csetjmp>
#include <cstring>
#include <new>
#include <vector>

#include <png.h>

#include "picture_files/exif_orientation.h"
#include "picture_files/signatures.h"
#include "picture_files/size_limits.h"
#include "support/large_pages.h"

namespace objcount {

namespace {

// The file's bytes as libpng reads them, and what it said of them.
struct Decoding {
  const unsigned char* file = nullptr;
  std::size_t size = 0;
  std::size_t at = 0;
  bool ran_out = false;
  std::jmp_buf stop;
  std::string said;  // the first word that stops the picture
  png_structp png = nullptr;
  png_infop info = nullptr;
  png_infop end = nullptr;
};

Decoding& decoding_of(png_structp png) {
  return *static_cast<Decoding*>(png_get_error_ptr(png));
}

[[noreturn]] void on_error(png_structp png, png_const_charp text) {
  Decoding& d = decoding_of(png);
  if (d.said.empty()) d.said = text;
  std::longjmp(d.stop, 1);
}

// A chunk's warning starts with the chunk's name; an ancillary chunk's
// name starts with a small letter. Anything else libpng warns of is about
// the image data or the file's structure.
bool about_ancillary_chunk(const char* text) {
  return std::strlen(text) > 5 && text[4] == ':' &&
         std::islower(static_cast<unsigned char>(text[0])) != 0;
}

void on_warning(png_structp png, png_const_charp text) {
  if (about_ancillary_chunk(text)) return;
  on_error(png, text);
}

void read_bytes(png_structp png, png_bytep into, png_size_t count) {
  auto& d = *static_cast<Decoding*>(png_get_io_ptr(png));
  if (count > d.size - d.at) {
    d.ran_out = true;
    png_error(png, "the file ends early");
  }
  std::memcpy(into, d.file + d.at, count);
  d.at += count;
}

// A decoder that ran short of memory says so in its own words; the run
// must hear it as memory running short, not as a damaged file.
std::string why_refused(const Decoding& d) {
  if (d.said.find("emory") != std::string::npos) throw std::bad_alloc();
  if (d.ran_out) {
    return "the PNG data ends before the picture does (the file is cut "
           "short)";
  }
  return "the PNG data is damaged (libpng: " + d.said + ")";
}

// The picture's type as the library makes it: grey alone stays grey.
int picture_type(png_structp png, png_infop info) {
  const int depth = png_get_bit_depth(png, info) == 16 ? CV_16U : CV_8U;
  const bool grey = png_get_color_type(png, info) == PNG_COLOR_TYPE_GRAY;
  return CV_MAKETYPE(depth, grey ? 1 : 3);
}

// Each step below is a function of its own with nothing to destroy on the
// way out, since libpng's errors jump out of it.
bool read_header(Decoding& d) {
  if (setjmp(d.stop) != 0) return false;
  png_set_crc_action(d.png, PNG_CRC_DEFAULT, PNG_CRC_ERROR_QUIT);
  png_read_info(d.png, d.info);
  return true;
}

// The library's transformations, in its order.
void ask_for_library_pixels(png_structp png, png_infop info, int type) {
  const int colour_type = png_get_color_type(png, info);
  if (CV_MAT_DEPTH(type) == CV_8U) {
    png_set_strip_16(png);
  } else {
    png_set_swap(png);  // little-endian machines only, as objcount's are
  }
  png_set_strip_alpha(png);
  if (colour_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  const bool grey_source = (colour_type & PNG_COLOR_MASK_COLOR) == 0;
  if (grey_source && png_get_bit_depth(png, info) < 8) {
    png_set_expand_gray_1_2_4_to_8(png);
  }
  if (!grey_source) {
    png_set_bgr(png);
  } else if (CV_MAT_CN(type) == 3) {
    png_set_gray_to_rgb(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
}

bool read_pixels(Decoding& d, int type, png_bytepp rows) {
  if (setjmp(d.stop) != 0) return false;
  ask_for_library_pixels(d.png, d.info, type);
  png_read_image(d.png, rows);
  png_read_end(d.png, d.end);
  return true;
}

int orientation_of(const Decoding& d) {
  png_uint_32 size = 0;
  png_bytep exif = nullptr;
  for (png_infop info : {d.info, d.end}) {
    if (png_get_valid(d.png, info, PNG_INFO_eXIf) != 0) {
      png_get_eXIf_1(d.png, info, &size, &exif);
      break;
    }
  }
  if (exif == nullptr || size == 0) return ORIENTATION_AS_STORED;
  return exif_orientation(exif, size);
}

struct DecoderLifetime {
  Decoding& d;
  explicit DecoderLifetime(Decoding& decoding) : d(decoding) {
    d.png =
        png_create_read_struct(PNG_LIBPNG_VER_STRING, &d, on_error, on_warning);
    if (d.png == nullptr) throw std::bad_alloc();
    d.info = png_create_info_struct(d.png);
    d.end = png_create_info_struct(d.png);
    if (d.info == nullptr || d.end == nullptr) {
      png_destroy_read_struct(&d.png, &d.info, &d.end);
      throw std::bad_alloc();
    }
    png_set_read_fn(d.png, &d, read_bytes);
  }
  ~DecoderLifetime() { png_destroy_read_struct(&d.png, &d.info, &d.end); }
  DecoderLifetime(const DecoderLifetime&) = delete;
  DecoderLifetime& operator=(const DecoderLifetime&) = delete;
};

PictureRead decode(Decoding& d, cv::Mat& picture, std::string& why) {
  if (!read_header(d)) {
    why = why_refused(d);
    return PictureRead::refused;
  }
  why = why_beyond_codec_limits(png_get_image_width(d.png, d.info),
                                png_get_image_height(d.png, d.info));
  if (!why.empty()) return PictureRead::refused;
  const int type = picture_type(d.png, d.info);
  picture.create(static_cast<int>(png_get_image_height(d.png, d.info)),
                 static_cast<int>(png_get_image_width(d.png, d.info)), type);
  prefer_large_pages(picture);
  std::vector<png_bytep> rows(static_cast<std::size_t>(picture.rows));
  for (int i = 0; i < picture.rows; ++i) {
    rows[static_cast<std::size_t>(i)] = picture.ptr(i);
  }
  if (!read_pixels(d, type, rows.data())) {
    why = why_refused(d);
    picture.release();
    return PictureRead::refused;
  }
  turn_upright(picture, orientation_of(d));
  return PictureRead::read;
}

}  // namespace

PictureRead decode_png(const unsigned char* file, std::size_t size,
                       cv::Mat& picture, std::string& why) {
  if (!looks_like_png(file, size)) return PictureRead::other_format;
  Decoding d;
  d.file = file;
  d.size = size;
  const DecoderLifetime lifetime(d);
  return decode(d, picture, why);
}

}  // namespace objcount
