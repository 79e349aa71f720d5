#include "picture_files/result_picture.h"

#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "picture_files/own_decoders.h"
#include "picture_files/plain_bmp.h"

namespace objcount {

const char* result_extension(ResultFormat format) {
  return format == ResultFormat::png ? ".png" : ".bmp";
}

namespace {

// The file's blocks taken before it is written: a disk without the room
// says so before anything is written, and a file system that allocates
// blocks late (ext4) has none left to allocate, and so nothing to flush,
// when the file is renamed over an earlier one. False when the room is not
// there; a file system that cannot reserve simply writes.
bool reserve_room(int fd, std::size_t bytes) {
  if (::fallocate(fd, 0, 0, static_cast<off_t>(bytes)) == 0) return true;
  return errno != ENOSPC && errno != EDQUOT && errno != EFBIG;
}

bool write_all(int fd, const std::vector<unsigned char>& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t written = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    at += static_cast<std::size_t>(written);
  }
  return true;
}

// The PNG made in memory first, for the room it needs to be reserved.
bool write_png(int fd, const cv::Mat& Result_image) {
  std::vector<unsigned char> png;
  std::string why;
  if (!encode_png_with_own_codecs(Result_image, png, why)) {
    errno = ELIBACC;
    return false;
  }
  return reserve_room(fd, png.size()) && write_all(fd, png);
}

}  // namespace

// The library's writer does not check its own writes, so a full disk could
// leave a truncated file behind a call that reports success. The picture,
// always three 8-bit channels, is written here instead, in the bytes that
// writer gives, with every write checked.
int write_result_picture(NewFile& file, const cv::Mat& Result_image,
                         ResultFormat format, const std::string& folder) {
  if (const int error =
          begin_new_file(file, NewFileKind::unnamed_where_possible, folder)) {
    return error;
  }
  errno = 0;
  const bool written =
      format == ResultFormat::png
          ? write_png(file.fd, Result_image)
          : reserve_room(file.fd, plain_bmp_length(Result_image.size())) &&
                write_plain_bmp(file.fd, Result_image);
  if (written) return 0;
  const int error = errno != 0 ? errno : EIO;
  discard_new_file(file);
  return error;
}

}  // namespace objcount
