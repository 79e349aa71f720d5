#include "picture_files/decoders_module.h"

#include <vector>

#include <sys/stat.h>

#include "picture_files/jpeg_reader.h"
#include "picture_files/picture_read.h"
#include "picture_files/png_reader.h"
#include "picture_files/png_writer.h"
#include "picture_files/signatures.h"
#include "picture_files/tiff_reader.h"
#include "picture_files/whole_file.h"
#include "support/whole_io.h"

namespace {

// A TIFF read from the file a strip or tile at a time: one of 16 bits a
// channel is twice its pixels' size, and held whole beside them would
// take as much memory again.
bool read_as_tiff(const char* name, cv::Mat& picture, std::string& why,
                  int& read) {
  const objcount::OpenFile file(name);
  struct stat status {};
  unsigned char head[8];
  if (file.fd < 0 || ::fstat(file.fd, &status) != 0 ||
      !S_ISREG(status.st_mode) ||
      !objcount::read_fully(file.fd, head, sizeof head, 0) ||
      !objcount::looks_like_tiff(head, sizeof head)) {
    return false;  // read whole, and said as that reading says it
  }
  read = static_cast<int>(objcount::decode_tiff_file(
      file.fd, static_cast<std::size_t>(status.st_size), head, sizeof head,
      picture, why));
  return true;
}

}  // namespace

extern "C" int objcount_decode_picture(const char* name, cv::Mat* picture,
                                       std::string* why) {
  using objcount::PictureRead;
  int read_tiff = 0;
  if (read_as_tiff(name, *picture, *why, read_tiff)) return read_tiff;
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
