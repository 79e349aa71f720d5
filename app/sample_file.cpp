#include "app/sample_file.h"

#include <cerrno>
#include <cstring>
#include <mutex>

#include <sys/stat.h>
#include <unistd.h>

#include "app/picture_reader.h"
#include "display/module_file.h"
#include "report/plain_bmp.h"

namespace objcount {

namespace {

using ReadPicture = bool (*)(const char*, int, cv::Mat*);

// Samples are loaded on several threads; the module is loaded once, and
// why it could not be, if so, kept.
std::mutex reader_loading;
std::string reader_missing;

ReadPicture library_reader() {
  const std::lock_guard<std::mutex> lock(reader_loading);
  static ReadPicture reader = nullptr;
  static bool tried = false;
  if (!tried) {
    tried = true;
    reader = reinterpret_cast<ReadPicture>(
        module_entry(READER_MODULE_FILE, READER_MODULE_ENTRY, reader_missing));
  }
  return reader;
}

std::string why_reader_missing() {
  const std::lock_guard<std::mutex> lock(reader_loading);
  return reader_missing;
}

}  // namespace

bool load_sample(const char* Image_name, cv::Mat& Orig_image) {
  if (read_plain_bmp(Image_name, Orig_image) == PlainRead::read) return true;
  const ReadPicture reader = library_reader();
  if (reader == nullptr) {
    Orig_image.release();
    return false;
  }
  return reader(Image_name, SAMPLE_READ_FLAGS, &Orig_image);
}

std::string why_sample_not_loaded(const char* Image_name) {
  struct stat status {};
  if (::stat(Image_name, &status) != 0) {
    return errno == ENOENT ? "no such file" : std::strerror(errno);
  }
  if (S_ISDIR(status.st_mode)) return "a folder, not a picture";
  if (const std::string missing = why_reader_missing(); !missing.empty()) {
    return "the picture reader cannot be loaded (" + missing + ")";
  }
  if (::access(Image_name, R_OK) != 0) return std::strerror(errno);
  return "not a picture the reader understands";
}

}  // namespace objcount
