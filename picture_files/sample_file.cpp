#include "picture_files/sample_file.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

#include "picture_files/bmp_reader.h"
#include "picture_files/library_reader.h"
#include "picture_files/own_decoders.h"
#include "picture_files/picture_header.h"
#include "picture_files/signatures.h"
#include "picture_files/size_limits.h"
#include "picture_files/whole_file.h"

namespace objcount {

namespace {

// Orig_image, the label image and the result picture, per pixel: the
// channels read (of a file that is not a BMP, as many as three), of one
// or two bytes each, one, three.
std::uint64_t image_bytes(std::uint64_t pixels, int channels,
                          int component_bytes = 1) {
  return pixels *
         static_cast<std::uint64_t>(channels * component_bytes + 1 + 3);
}

// Why a file that is not a regular one is no picture, before anything
// opens it: opening a FIFO would wait for a writer for ever.
std::string why_not_regular(mode_t mode) {
  if (S_ISDIR(mode)) return "a folder, not a picture";
  if (S_ISFIFO(mode)) return "a FIFO, not a picture file";
  if (S_ISSOCK(mode)) return "a socket, not a picture file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a picture file";
  return "not a regular file";
}

}  // namespace

SampleFileEstimate estimate_sample_file(const char* Image_name) {
  struct stat file {};
  if (::stat(Image_name, &file) != 0 || !S_ISREG(file.st_mode)) return {};
  const auto file_size = static_cast<std::uint64_t>(file.st_size);
  const BmpLook look = look_at_bmp(Image_name);
  const std::optional<BmpDimensions>& bmp = look.readable;
  // A BMP the reader refuses needs no other reader.
  if (!bmp) {
    const std::optional<HeaderDimensions> header =
        look.bmp ? std::nullopt : header_dimensions(Image_name);
    if (header) {
      const std::uint64_t pixels = header->width * header->height;
      // Read whole by the program's own JPEG and PNG readers.
      return {image_bytes(pixels, header->channels, header->component_bytes) +
                  file_size,
              true, false, pixels, true};
    }
    // A TIFF's reader is the program's own, unless its samples are deeper
    // than 8 bits: the library's reader is then loaded when it is needed.
    unsigned char head[4];
    const bool tiff = read_head(Image_name, head, sizeof head) &&
                      looks_like_tiff(head, sizeof head);
    return {image_bytes(file_size / 3, 3) + BMP_READ_CHUNK_BYTES, !look.bmp,
            !look.bmp && !tiff, file_size / 3};
  }
  const std::uint64_t pixels = static_cast<std::uint64_t>(bmp->width) *
                               static_cast<std::uint64_t>(bmp->height);
  // RLE data is read whole, and a colour picture's indices decoded apart.
  const std::uint64_t reading =
      bmp->compressed ? file_size + (bmp->channels == 3 ? pixels : 0)
                      : BMP_READ_CHUNK_BYTES;
  return {image_bytes(pixels, bmp->channels) + reading, false, false, pixels,
          true};
}

bool load_sample(const char* Image_name, cv::Mat& Orig_image,
                 std::string& why) {
  struct stat file {};
  // A file that is not there, or not to be looked at, is said later.
  if (::stat(Image_name, &file) != 0) return false;
  if (!S_ISREG(file.st_mode)) {
    why = why_not_regular(file.st_mode);
    return false;
  }
  switch (read_bmp(Image_name, Orig_image, why)) {
    case BmpRead::read:
      return true;
    case BmpRead::refused:
      // Never handed to a decoder that would garble it.
      Orig_image.release();
      return false;
    case BmpRead::not_bmp:
      break;
  }
  if (for_own_decoders(Image_name)) {
    switch (read_with_own_decoders(Image_name, Orig_image, why)) {
      case PictureRead::read:
        return true;
      case PictureRead::refused:
        Orig_image.release();
        return false;
      case PictureRead::other_format:
        break;  // a TIFF of samples deeper than 8 bits
    }
  }
  if (!read_with_library(Image_name, Orig_image)) return false;
  // The library's own limits may be set past what the analysis counts.
  why = why_beyond_codec_limits(Orig_image.cols, Orig_image.rows);
  if (why.empty()) return true;
  Orig_image.release();
  return false;
}

std::string why_sample_not_loaded(const char* Image_name,
                                  const std::string& why) {
  if (!why.empty()) return why;
  struct stat status {};
  if (::stat(Image_name, &status) != 0) {
    return errno == ENOENT ? "no such file" : std::strerror(errno);
  }
  if (S_ISDIR(status.st_mode)) return "a folder, not a picture";
  if (const std::string missing = why_library_reader_missing();
      !missing.empty()) {
    return "the picture reader cannot be loaded (" + missing + ")";
  }
  if (::access(Image_name, R_OK) != 0) return std::strerror(errno);
  return "not a picture the reader understands";
}

}  // namespace objcount
