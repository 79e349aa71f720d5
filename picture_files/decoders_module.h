#pragma once
// The decoders module (objcount-decoders.so) holds the program's own JPEG,
// PNG and TIFF readers with libjpeg, libpng and libtiff, whose chain of
// libraries (libtiff's codecs among them) takes longer to load than a run
// over a few BMPs takes. The program loads it the first time it meets
// such a picture (own_decoders.h).

#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace objcount {

constexpr const char* DECODERS_MODULE_FILE = "objcount-decoders.so";
constexpr const char* DECODERS_MODULE_ENTRY = "objcount_decode_picture";
constexpr const char* PNG_ENCODER_ENTRY = "objcount_encode_png";

}  // namespace objcount

// Reads the JPEG, PNG or TIFF file `name` as a PictureRead says
// (picture_read.h, as its number), with `why` for a refusal.
extern "C" int objcount_decode_picture(const char* name, cv::Mat* picture,
                                       std::string* why);

// Encodes `picture` (three 8-bit channels) as a PNG file into `png`: 1, or
// 0 with `why`; memory that runs short throws std::bad_alloc.
extern "C" int objcount_encode_png(const cv::Mat* picture,
                                   std::vector<unsigned char>* png,
                                   std::string* why);
