#include "picture_files/jpeg_reader.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <jpeglib.h>
// jerror.h after jpeglib.h, which it needs.
#include <jerror.h>

#include "picture_files/exif_orientation.h"
#include "picture_files/signatures.h"
#include "picture_files/size_limits.h"
#include "support/large_pages.h"

namespace objcount {

namespace {

constexpr int APP1 = JPEG_APP0 + 1;
// The library reads EXIF's TIFF-structured data from this far into APP1,
// past "Exif" and its two zero bytes.
constexpr std::size_t EXIF_HEADER_BYTES = 6;
constexpr int ROWS_A_CALL = 16;

// libjpeg's error manager with what it said: the first message that stops
// the picture, and where to go back to once it is said.
struct DecoderWords {
  jpeg_error_mgr manager;
  std::jmp_buf stop;
  int code = 0;
  char text[JMSG_LENGTH_MAX] = {};
};

DecoderWords& words_of(j_common_ptr decoder) {
  // `manager` is the first member, and libjpeg holds its address.
  return *reinterpret_cast<DecoderWords*>(decoder->err);
}

[[noreturn]] void stop_decoding(j_common_ptr decoder) {
  DecoderWords& words = words_of(decoder);
  words.code = decoder->err->msg_code;
  decoder->err->format_message(decoder, words.text);
  std::longjmp(words.stop, 1);
}

// Warnings that say nothing of the pixels.
bool harmless(int code) {
  return code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM ||
         code == JWRN_BOGUS_ICC;
}

void on_message(j_common_ptr decoder, int level) {
  // Levels 0 and up are traces, which are never emitted unasked.
  if (level >= 0 || harmless(decoder->err->msg_code)) return;
  stop_decoding(decoder);
}

// libjpeg's own printing, which nothing reaches now.
void say_nothing(j_common_ptr) {}

// A decoder that ran short of memory says so in its own words; the run
// must hear it as memory running short, not as a damaged file.
std::string why_refused(const DecoderWords& words) {
  if (words.code == JERR_OUT_OF_MEMORY) throw std::bad_alloc();
  if (words.code == JWRN_JPEG_EOF || words.code == JERR_INPUT_EOF) {
    return "the JPEG data ends before the picture does (the file is cut "
           "short)";
  }
  if (words.code == JERR_CONVERSION_NOTIMPL ||
      words.code == JERR_BAD_J_COLORSPACE || words.code == JERR_BAD_PRECISION) {
    return std::string("a JPEG of a kind the reader does not take (libjpeg: ") +
           words.text + ")";
  }
  return std::string("the JPEG data is damaged (libjpeg: ") + words.text + ")";
}

// The decoder's state. Each step below is a function of its own with
// nothing to destroy on the way out, since libjpeg's stops jump out of it.
struct Decoding {
  jpeg_decompress_struct decoder;
  DecoderWords words;
  int orientation = ORIENTATION_AS_STORED;
};

// Read before the rows: the saved segments go with the decoder's memory
// for the picture once it is done.
int orientation_of(const jpeg_decompress_struct& decoder) {
  for (jpeg_saved_marker_ptr marker = decoder.marker_list; marker != nullptr;
       marker = marker->next) {
    if (marker->marker != APP1) continue;
    // Only the first APP1 is looked at, whatever it holds.
    if (marker->data_length <= EXIF_HEADER_BYTES) break;
    return exif_orientation(marker->data + EXIF_HEADER_BYTES,
                            marker->data_length - EXIF_HEADER_BYTES);
  }
  return ORIENTATION_AS_STORED;
}

bool read_header(Decoding& d, const unsigned char* file, std::size_t size) {
  if (setjmp(d.words.stop) != 0) return false;
  jpeg_mem_src(&d.decoder, file, static_cast<unsigned long>(size));
  jpeg_save_markers(&d.decoder, APP1, 0xFFFF);
  jpeg_read_header(&d.decoder, TRUE);
  d.orientation = orientation_of(d.decoder);
  const bool colour = d.decoder.num_components > 1;
  if (d.decoder.num_components == 4) {
    d.decoder.out_color_space = JCS_CMYK;
  } else {
    d.decoder.out_color_space = colour ? JCS_EXT_BGR : JCS_GRAYSCALE;
  }
  jpeg_calc_output_dimensions(&d.decoder);
  return true;
}

// Row by row into the picture, through `cmyk` for a four-component file.
bool read_rows(Decoding& d, cv::Mat& picture, unsigned char* cmyk) {
  if (setjmp(d.words.stop) != 0) return false;
  jpeg_start_decompress(&d.decoder);
  JSAMPROW rows[ROWS_A_CALL];
  while (d.decoder.output_scanline < d.decoder.output_height) {
    const auto first = static_cast<int>(d.decoder.output_scanline);
    if (cmyk != nullptr) {
      rows[0] = cmyk;
      jpeg_read_scanlines(&d.decoder, rows, 1);
      // The library's conversion, which takes the components as stored
      // inverted (as Adobe writes them).
      uchar* bgr = picture.ptr(first);
      for (int j = 0; j < picture.cols; ++j) {
        const int k = cmyk[4 * j + 3];
        for (int c = 0; c < 3; ++c) {
          bgr[3 * j + 2 - c] =
              static_cast<uchar>(k - ((255 - cmyk[4 * j + c]) * k >> 8));
        }
      }
      continue;
    }
    const int count = std::min(ROWS_A_CALL, picture.rows - first);
    for (int r = 0; r < count; ++r) rows[r] = picture.ptr(first + r);
    jpeg_read_scanlines(&d.decoder, rows, static_cast<JDIMENSION>(count));
  }
  // Bytes between the last scan and the end are only seen here.
  jpeg_finish_decompress(&d.decoder);
  return true;
}

struct DecoderLifetime {
  Decoding& d;
  explicit DecoderLifetime(Decoding& decoding) : d(decoding) {
    d.decoder.err = jpeg_std_error(&d.words.manager);
    d.words.manager.error_exit = stop_decoding;
    d.words.manager.emit_message = on_message;
    d.words.manager.output_message = say_nothing;
    jpeg_create_decompress(&d.decoder);
  }
  ~DecoderLifetime() { jpeg_destroy_decompress(&d.decoder); }
  DecoderLifetime(const DecoderLifetime&) = delete;
  DecoderLifetime& operator=(const DecoderLifetime&) = delete;
};

PictureRead decode(Decoding& d, const unsigned char* file, std::size_t size,
                   cv::Mat& picture, std::string& why) {
  if (!read_header(d, file, size)) {
    why = why_refused(d.words);
    return PictureRead::refused;
  }
  const jpeg_decompress_struct& decoder = d.decoder;
  why = why_beyond_codec_limits(decoder.output_width, decoder.output_height);
  if (!why.empty()) return PictureRead::refused;
  picture.create(static_cast<int>(decoder.output_height),
                 static_cast<int>(decoder.output_width),
                 decoder.num_components > 1 ? CV_8UC3 : CV_8UC1);
  prefer_large_pages(picture);
  std::vector<unsigned char> cmyk(decoder.out_color_space == JCS_CMYK
                                      ? 4 * std::size_t{decoder.output_width}
                                      : 0);
  if (!read_rows(d, picture, cmyk.empty() ? nullptr : cmyk.data())) {
    why = why_refused(d.words);
    picture.release();
    return PictureRead::refused;
  }
  turn_upright(picture, d.orientation);
  return PictureRead::read;
}

}  // namespace

PictureRead decode_jpeg(const unsigned char* file, std::size_t size,
                        cv::Mat& picture, std::string& why) {
  if (!looks_like_jpeg(file, size)) return PictureRead::other_format;
  Decoding d{};
  const DecoderLifetime lifetime(d);
  return decode(d, file, size, picture, why);
}

}  // namespace objcount
