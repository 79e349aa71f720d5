#include "picture_files/library_reader.h"

#include "picture_files/reader_module.h"
#include "support/module_file.h"

namespace objcount {

namespace {

using ReadPicture = bool (*)(const char*, int, cv::Mat*);

struct LoadedReader {
  ReadPicture read = nullptr;
  std::string missing;  // why `read` is null
};

// Loaded once, by the first thread to ask; the others wait for it.
const LoadedReader& loaded_reader() {
  static const LoadedReader reader = [] {
    LoadedReader loaded;
    loaded.read = reinterpret_cast<ReadPicture>(
        module_entry(READER_MODULE_FILE, READER_MODULE_ENTRY, loaded.missing));
    return loaded;
  }();
  return reader;
}

}  // namespace

bool read_with_library(const char* name, cv::Mat& picture) {
  const ReadPicture read = loaded_reader().read;
  if (read == nullptr) {
    picture.release();
    return false;
  }
  return read(name, SAMPLE_READ_FLAGS, &picture);
}

void load_library_reader() { loaded_reader(); }

std::string why_library_reader_missing() {
  // Asked only after a sample failed to load, by which time the module was
  // needed, and loaded or not.
  return loaded_reader().missing;
}

}  // namespace objcount
