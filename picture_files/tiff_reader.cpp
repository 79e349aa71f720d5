#include "picture_files/tiff_reader.h"

#include <algorithm>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include <tiffio.h>

#include "picture_files/exif_orientation.h"
#include "picture_files/signatures.h"
#include "picture_files/size_limits.h"
#include "support/large_pages.h"
#include "support/whole_io.h"

namespace objcount {

namespace {

// The file's bytes, where libtiff reads them: in memory, or from an open
// file a piece at a time, so that a large TIFF is not held twice; and
// what libtiff said of them.
struct Decoding {
  const unsigned char* file = nullptr;  // nullptr: read from `fd`
  int fd = -1;
  std::size_t size = 0;
  std::size_t at = 0;
  unsigned char head[8] = {};  // the file's first bytes
  std::string said;            // the first word that stops the picture
};

Decoding& decoding_of(thandle_t handle) {
  return *static_cast<Decoding*>(handle);
}

tmsize_t read_bytes(thandle_t handle, void* into, tmsize_t count) {
  Decoding& d = decoding_of(handle);
  std::size_t moved = std::min(static_cast<std::size_t>(count), d.size - d.at);
  if (d.file != nullptr) {
    std::memcpy(into, d.file + d.at, moved);
  } else if (!read_fully(d.fd, static_cast<unsigned char*>(into), moved,
                         static_cast<off_t>(d.at))) {
    moved = 0;  // a file that shrank while it was read
  }
  d.at += moved;
  return static_cast<tmsize_t>(moved);
}

tmsize_t write_nothing(thandle_t, void*, tmsize_t) { return 0; }

toff_t seek(thandle_t handle, toff_t offset, int whence) {
  Decoding& d = decoding_of(handle);
  std::uint64_t from = 0;
  if (whence == SEEK_CUR) from = d.at;
  if (whence == SEEK_END) from = d.size;
  const std::uint64_t to = from + offset;
  // Past the end reads as the end: the reads then come up short.
  d.at = static_cast<std::size_t>(std::min<std::uint64_t>(to, d.size));
  return to;
}

int close_nothing(thandle_t) { return 0; }

toff_t size_of(thandle_t handle) { return decoding_of(handle).size; }

// A file in memory already is read in place.
int map_file(thandle_t handle, void** base, toff_t* size) {
  Decoding& d = decoding_of(handle);
  if (d.file == nullptr) return 0;
  *base = const_cast<unsigned char*>(d.file);
  *size = d.size;
  return 1;
}

void unmap_nothing(thandle_t, void*, toff_t) {}

__attribute__((format(printf, 2, 0))) std::string formatted(const char* module,
                                                            const char* format,
                                                            va_list arguments) {
  char text[512];
  std::vsnprintf(text, sizeof text, format, arguments);
  return module != nullptr && *module != '\0'
             ? std::string(module) + ": " + text
             : std::string(text);
}

// 1: handled, the process-wide handler is not called.
__attribute__((format(printf, 4, 0))) int on_error(TIFF*, void* user,
                                                   const char* module,
                                                   const char* format,
                                                   va_list arguments) {
  Decoding& d = *static_cast<Decoding*>(user);
  if (d.said.empty()) d.said = formatted(module, format, arguments);
  return 1;
}

// A decoder's warning is about the pixels (a strip that ends without its
// end code); the directory's (an unknown tag) are not.
__attribute__((format(printf, 4, 0))) int on_warning(TIFF* tiff, void* user,
                                                     const char* module,
                                                     const char* format,
                                                     va_list arguments) {
  if (module != nullptr && std::strstr(module, "Decode") != nullptr) {
    return on_error(tiff, user, module, format, arguments);
  }
  return 1;
}

struct OpenedTiff {
  TIFF* tiff = nullptr;
  explicit OpenedTiff(Decoding& d) {
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (options == nullptr) throw std::bad_alloc();
    TIFFOpenOptionsSetErrorHandlerExtR(options, on_error, &d);
    TIFFOpenOptionsSetWarningHandlerExtR(options, on_warning, &d);
    tiff = TIFFClientOpenExt("picture", "r", &d, read_bytes, write_nothing,
                             seek, close_nothing, size_of, map_file,
                             unmap_nothing, options);
    TIFFOpenOptionsFree(options);
  }
  ~OpenedTiff() {
    if (tiff != nullptr) TIFFClose(tiff);
  }
  OpenedTiff(const OpenedTiff&) = delete;
  OpenedTiff& operator=(const OpenedTiff&) = delete;
};

template <typename T>
T field_or(TIFF* tiff, ttag_t tag, T otherwise) {
  T value = otherwise;
  return TIFFGetField(tiff, tag, &value) != 0 ? value : otherwise;
}

// The channels the library gives a TIFF of 8 bits a sample or fewer, or 0
// for a TIFF it reads otherwise (deeper samples, signed or floating point
// ones) or refuses (2 or 4 bits a sample).
int library_channels(TIFF* tiff) {
  const auto photometric =
      field_or<std::uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, 0xFFFF);
  const bool grey = photometric == PHOTOMETRIC_MINISWHITE ||
                    photometric == PHOTOMETRIC_MINISBLACK;
  const auto bits = field_or<std::uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  const auto samples =
      field_or<std::uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, grey ? 1 : 3);
  const auto format =
      field_or<std::uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  if (bits != 1 && bits != 8) return 0;
  if (format != SAMPLEFORMAT_UINT) return 0;
  if (photometric == PHOTOMETRIC_PALETTE) return 3;
  return !grey && samples > 1 ? 3 : 1;
}

// Rows as many at a time as a strip or a row of tiles holds, so that no
// strip is decoded twice.
int band_rows(TIFF* tiff, int height) {
  const auto rows =
      TIFFIsTiled(tiff) != 0
          ? field_or<std::uint32_t>(tiff, TIFFTAG_TILELENGTH, 0)
          : field_or<std::uint32_t>(tiff, TIFFTAG_ROWSPERSTRIP, 0);
  if (rows == 0 || rows > static_cast<std::uint32_t>(height)) return height;
  return static_cast<int>(rows);
}

// The channels of a TIFF of 16-bit unsigned samples read at full depth:
// grey (its alpha left out) or RGB (blue, green, red, as the library
// gives them, its alpha left out); 0 for any other kind.
int wide_channels(TIFF* tiff) {
  const auto photometric =
      field_or<std::uint16_t>(tiff, TIFFTAG_PHOTOMETRIC, 0xFFFF);
  const auto bits = field_or<std::uint16_t>(tiff, TIFFTAG_BITSPERSAMPLE, 1);
  const auto samples =
      field_or<std::uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  const auto format =
      field_or<std::uint16_t>(tiff, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_UINT);
  if (bits != 16 || format != SAMPLEFORMAT_UINT) return 0;
  const bool grey = photometric == PHOTOMETRIC_MINISBLACK ||
                    photometric == PHOTOMETRIC_MINISWHITE;
  if (grey && samples >= 1 && samples <= 2) return 1;
  if (photometric == PHOTOMETRIC_RGB && samples >= 3 && samples <= 4) return 3;
  return 0;
}

// Where the samples of a 16-bit TIFF lie: in strips or tiles, every
// sample of a pixel together or each in a plane of its own.
struct WideLayout {
  int samples = 1;
  bool planes = false;
  bool tiled = false;
  std::uint32_t piece_width = 0;  // the picture's width for strips
  std::uint32_t piece_rows = 0;
};

WideLayout wide_layout(TIFF* tiff, const cv::Mat& picture) {
  WideLayout layout;
  layout.samples = field_or<std::uint16_t>(tiff, TIFFTAG_SAMPLESPERPIXEL, 1);
  layout.planes =
      field_or<std::uint16_t>(tiff, TIFFTAG_PLANARCONFIG,
                              PLANARCONFIG_CONTIG) == PLANARCONFIG_SEPARATE;
  layout.tiled = TIFFIsTiled(tiff) != 0;
  layout.piece_width = layout.tiled
                           ? field_or<std::uint32_t>(tiff, TIFFTAG_TILEWIDTH, 0)
                           : static_cast<std::uint32_t>(picture.cols);
  layout.piece_rows = static_cast<std::uint32_t>(band_rows(tiff, picture.rows));
  return layout;
}

// A decoded piece at (top, left) into its place in the picture: RGB's
// red, green and blue as the picture's channels 2, 1, 0, alpha left out;
// from a plane of its own, sample `sample` alone.
void take_wide_piece(std::vector<std::uint16_t>& piece,
                     const WideLayout& layout, int sample, std::uint32_t top,
                     std::uint32_t left, cv::Mat& picture) {
  const int rows = static_cast<int>(std::min<std::uint32_t>(
      layout.piece_rows, static_cast<std::uint32_t>(picture.rows) - top));
  const int cols = static_cast<int>(std::min<std::uint32_t>(
      layout.piece_width, static_cast<std::uint32_t>(picture.cols) - left));
  const int step = layout.planes ? 1 : layout.samples;
  const cv::Mat decoded = cv::Mat(rows, static_cast<int>(layout.piece_width),
                                  CV_16UC(step), piece.data())
                              .colRange(0, cols);
  cv::Mat place = picture(
      cv::Rect(static_cast<int>(left), static_cast<int>(top), cols, rows));
  if (layout.planes) {
    const int to[] = {0, picture.channels() == 3 ? 2 - sample : 0};
    cv::mixChannels(&decoded, 1, &place, 1, to, 1);
  } else if (picture.channels() == 3) {
    const int to[] = {0, 2, 1, 1, 2, 0};
    cv::mixChannels(&decoded, 1, &place, 1, to, 3);
  } else {
    const int to[] = {0, 0};
    cv::mixChannels(&decoded, 1, &place, 1, to, 1);
  }
}

// The strip or tile at (top, left) of plane `sample`, decoded whole
// through libtiff's checks of its byte count (the size -1: libtiff's
// short cut for uncompressed strips reads whatever lies at a damaged
// offset); false where it cannot be, or holds fewer rows than it should.
bool read_piece(TIFF* tiff, const WideLayout& layout, std::uint32_t top,
                std::uint32_t left, int sample, std::uint32_t height,
                std::vector<std::uint16_t>& piece) {
  const auto plane = static_cast<std::uint16_t>(sample);
  const auto step =
      static_cast<std::size_t>(layout.planes ? 1 : layout.samples);
  const tmsize_t read =
      layout.tiled
          ? TIFFReadEncodedTile(
                tiff, TIFFComputeTile(tiff, left, top, 0, plane), piece.data(),
                static_cast<tmsize_t>(piece.size() * 2))
          : TIFFReadEncodedStrip(tiff, TIFFComputeStrip(tiff, top, plane),
                                 piece.data(), static_cast<tmsize_t>(-1));
  const std::uint32_t rows =
      layout.tiled ? layout.piece_rows
                   : std::min<std::uint32_t>(layout.piece_rows, height - top);
  return read == static_cast<tmsize_t>(std::size_t{rows} * layout.piece_width *
                                       step * 2);
}

// Each strip or tile decoded once, into its place; false where one cannot
// be.
bool read_wide(TIFF* tiff, cv::Mat& picture) {
  const WideLayout layout = wide_layout(tiff, picture);
  if (layout.piece_width == 0 || layout.piece_rows == 0) return false;
  const auto step =
      static_cast<std::size_t>(layout.planes ? 1 : layout.samples);
  std::vector<std::uint16_t> piece(
      static_cast<std::size_t>(layout.piece_width) * layout.piece_rows * step);
  const auto height = static_cast<std::uint32_t>(picture.rows);
  const auto width = static_cast<std::uint32_t>(picture.cols);
  const int planes = layout.planes ? picture.channels() : 1;
  for (int plane = 0; plane < planes; ++plane) {
    for (std::uint32_t top = 0; top < height; top += layout.piece_rows) {
      for (std::uint32_t left = 0; left < width; left += layout.piece_width) {
        if (!read_piece(tiff, layout, top, left, plane, height, piece)) {
          return false;
        }
        take_wide_piece(piece, layout, plane, top, left, picture);
      }
    }
  }
  return true;
}

// The rows of one band, from libtiff's RGBA, as the library converts
// them: red, green and blue swapped into blue, green and red; grey as
// their weighted sum, which for a grey file's equal components is the
// grey level itself.
void take_band(const std::vector<std::uint32_t>& band, int first, int rows,
               cv::Mat& picture) {
  constexpr int BLUE = 1868, GREEN = 9617, RED = 4899, SHIFT = 14;
  for (int r = 0; r < rows; ++r) {
    const auto* rgba = reinterpret_cast<const uchar*>(
        band.data() +
        static_cast<std::size_t>(r) * static_cast<std::size_t>(picture.cols));
    uchar* row = picture.ptr(first + r);
    for (int j = 0; j < picture.cols; ++j, rgba += 4) {
      if (picture.channels() == 1) {
        row[j] = static_cast<uchar>((rgba[2] * BLUE + rgba[1] * GREEN +
                                     rgba[0] * RED + (1 << (SHIFT - 1))) >>
                                    SHIFT);
      } else {
        uchar* bgr = row + static_cast<std::ptrdiff_t>(3) * j;
        bgr[0] = rgba[2];
        bgr[1] = rgba[1];
        bgr[2] = rgba[0];
      }
    }
  }
}

// In the order stored: the RGBA rendering asked for the file's own
// orientation turns nothing.
bool render(TIFF* tiff, cv::Mat& picture, std::string& words) {
  char message[1024] = {};
  TIFFRGBAImage image;
  if (TIFFRGBAImageBegin(&image, tiff, 1, message) == 0) {
    words = message;
    return false;
  }
  image.req_orientation = image.orientation;
  const int rows = band_rows(tiff, picture.rows);
  std::vector<std::uint32_t> band(static_cast<std::size_t>(picture.cols) *
                                  static_cast<std::size_t>(rows));
  bool whole = true;
  for (int first = 0; first < picture.rows && whole; first += rows) {
    const int count = std::min(rows, picture.rows - first);
    image.row_offset = first;
    image.col_offset = 0;
    whole = TIFFRGBAImageGet(&image, band.data(),
                             static_cast<std::uint32_t>(picture.cols),
                             static_cast<std::uint32_t>(count)) != 0;
    if (whole) take_band(band, first, count, picture);
  }
  TIFFRGBAImageEnd(&image);
  return whole;
}

// Whether the file ends before the last byte of a strip or tile.
bool cut_short(TIFF* tiff, std::size_t size) {
  const bool tiled = TIFFIsTiled(tiff) != 0;
  const std::uint32_t pieces =
      tiled ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  std::uint64_t* offsets = nullptr;
  std::uint64_t* counts = nullptr;
  if (TIFFGetField(tiff, tiled ? TIFFTAG_TILEOFFSETS : TIFFTAG_STRIPOFFSETS,
                   &offsets) == 0 ||
      TIFFGetField(tiff,
                   tiled ? TIFFTAG_TILEBYTECOUNTS : TIFFTAG_STRIPBYTECOUNTS,
                   &counts) == 0) {
    return false;
  }
  for (std::uint32_t k = 0; k < pieces; ++k) {
    if (offsets[k] > size || counts[k] > size - offsets[k]) return true;
  }
  return false;
}

// Whether the file ends before its first directory, where a writer that
// puts the directory last leaves it.
bool directory_cut_off(const Decoding& d) {
  const bool little = d.head[0] == 'I';
  // Classic TIFF only: BigTIFF's offsets are wider.
  if (d.size < 8 || d.head[little ? 2 : 3] != 42) return false;
  std::uint64_t offset = 0;
  for (int k = 0; k < 4; ++k) {
    offset = offset << 8 | d.head[little ? 7 - k : 4 + k];
  }
  return offset + 2 > d.size;
}

// A decoder that ran short of memory says so in its own words ("Out of
// memory", "No space for ..."); the run must hear it as memory running
// short, not as a damaged file.
std::string why_refused(TIFF* tiff, const Decoding& d,
                        const std::string& words) {
  const std::string& said = d.said.empty() ? words : d.said;
  if (said.find("emory") != std::string::npos ||
      said.find("No space") != std::string::npos) {
    throw std::bad_alloc();
  }
  if (tiff != nullptr ? cut_short(tiff, d.size) : directory_cut_off(d)) {
    return "the TIFF data ends before the picture does (the file is cut "
           "short)";
  }
  return "the TIFF data is damaged (libtiff: " + said + ")";
}

// The picture at full depth, or in libtiff's RGBA as the library renders
// a TIFF of 8 bits a sample or fewer.
bool read_pixels(TIFF* tiff, bool wide, cv::Mat& picture, std::string& words) {
  if (wide) return read_wide(tiff, picture);
  return render(tiff, picture, words);
}

PictureRead decode(Decoding& d, cv::Mat& picture, std::string& why) {
  const OpenedTiff opened(d);
  TIFF* tiff = opened.tiff;
  if (tiff == nullptr) {
    why = why_refused(nullptr, d, "not a TIFF it can open");
    return PictureRead::refused;
  }
  const int wide = wide_channels(tiff);
  const int channels = wide != 0 ? wide : library_channels(tiff);
  if (channels == 0) return PictureRead::other_format;
  const auto width = field_or<std::uint32_t>(tiff, TIFFTAG_IMAGEWIDTH, 0);
  const auto height = field_or<std::uint32_t>(tiff, TIFFTAG_IMAGELENGTH, 0);
  why = why_beyond_codec_limits(width, height);
  if (!why.empty()) return PictureRead::refused;
  char message[1024] = {};
  if (width == 0 || height == 0 ||
      (wide == 0 && TIFFRGBAImageOK(tiff, message) == 0)) {
    why = std::string("a TIFF of a kind the reader does not take (libtiff: ") +
          (message[0] != '\0' ? message : "no pixels") + ")";
    return PictureRead::refused;
  }
  picture.create(static_cast<int>(height), static_cast<int>(width),
                 wide != 0 ? CV_16UC(channels) : CV_8UC(channels));
  prefer_large_pages(picture);
  const auto orientation =
      field_or<std::uint16_t>(tiff, TIFFTAG_ORIENTATION, ORIENTATION_AS_STORED);
  std::string words;
  // The pictures after the first are not read, but a link to the next
  // that leads nowhere is damage all the same.
  if (!read_pixels(tiff, wide != 0, picture, words) || !d.said.empty() ||
      (TIFFReadDirectory(tiff) == 0 && !d.said.empty())) {
    why =
        why_refused(tiff, d, words.empty() ? "a strip cannot be read" : words);
    picture.release();
    return PictureRead::refused;
  }
  turn_upright(picture, orientation);
  return PictureRead::read;
}

// A file of `size` bytes, in memory or open, whose first bytes `head`
// holds.
PictureRead decode_file(Decoding& d, std::size_t size,
                        const unsigned char* head, std::size_t head_size,
                        cv::Mat& picture, std::string& why) {
  if (!looks_like_tiff(head, head_size)) return PictureRead::other_format;
  d.size = size;
  std::memcpy(d.head, head, std::min(head_size, sizeof d.head));
  return decode(d, picture, why);
}

}  // namespace

PictureRead decode_tiff(const unsigned char* file, std::size_t size,
                        cv::Mat& picture, std::string& why) {
  Decoding d;
  d.file = file;
  return decode_file(d, size, file, size, picture, why);
}

PictureRead decode_tiff_file(int fd, std::size_t size,
                             const unsigned char* head, std::size_t head_size,
                             cv::Mat& picture, std::string& why) {
  Decoding d;
  d.fd = fd;
  return decode_file(d, size, head, head_size, picture, why);
}

}  // namespace objcount
