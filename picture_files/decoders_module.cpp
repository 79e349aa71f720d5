#include "picture_files/decoders_module.h"

#include "picture_files/jpeg_reader.h"
#include "picture_files/picture_read.h"
#include "picture_files/png_reader.h"
#include "picture_files/tiff_reader.h"

extern "C" int objcount_decode_picture(const char* name, cv::Mat* picture,
                                       std::string* why) {
  using objcount::PictureRead;
  for (const auto read :
       {objcount::read_jpeg, objcount::read_png, objcount::read_tiff}) {
    const PictureRead read_as = read(name, *picture, *why);
    if (read_as != PictureRead::other_format) return static_cast<int>(read_as);
  }
  return static_cast<int>(PictureRead::other_format);
}
