#include "picture_files/decoders_module.h"

#include <vector>

#include "picture_files/jpeg_reader.h"
#include "picture_files/picture_read.h"
#include "picture_files/png_reader.h"
#include "picture_files/png_writer.h"
#include "picture_files/tiff_reader.h"
#include "picture_files/whole_file.h"

extern "C" int objcount_decode_picture(const char* name, cv::Mat* picture,
                                       std::string* why) {
  using objcount::PictureRead;
  // Read once, whole, for whichever decoder knows its first bytes.
  std::vector<unsigned char> file;
  if (!objcount::read_whole_file(name, file, *why)) {
    return static_cast<int>(PictureRead::refused);
  }
  for (const auto decode :
       {objcount::decode_jpeg, objcount::decode_png, objcount::decode_tiff}) {
    const PictureRead read = decode(file.data(), file.size(), *picture, *why);
    if (read != PictureRead::other_format) return static_cast<int>(read);
  }
  return static_cast<int>(PictureRead::other_format);
}

extern "C" int objcount_encode_png(const cv::Mat* picture,
                                   std::vector<unsigned char>* png,
                                   std::string* why) {
  return objcount::encode_png(*picture, *png, *why) ? 1 : 0;
}
