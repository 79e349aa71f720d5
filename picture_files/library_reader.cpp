#include "picture_files/library_reader.h"

#include <cstdio>
#include <exception>

#include <unistd.h>

#include "picture_files/reader_module.h"
#include "support/module_file.h"

namespace objcount {

namespace {

using ReadPicture = bool (*)(const char*, int, cv::Mat*);

struct LoadedReader {
  ReadPicture read = nullptr;
  std::string missing;  // why `read` is null
};

// The picture the module is being loaded for.
const char* loading_for = nullptr;

// The library's start-up code throws (std::bad_alloc, under an
// address-space limit) while the module loads, where nothing can catch
// it: the run stops here as for a picture that cannot be read, saying
// why, rather than abort. What the reports hold is in their files.
[[noreturn]] void reader_failed_to_start() {
  std::fflush(nullptr);
  std::fprintf(stderr,
               "objcount: %s: the picture reader cannot be loaded (memory "
               "ran short while it started)\n",
               loading_for != nullptr ? loading_for : "a picture");
  std::fputs("not found image!\n", stdout);
  std::fflush(nullptr);
  ::_exit(1);
}

// Loaded once, by the first thread to ask; the others wait for it.
const LoadedReader& loaded_reader(const char* name) {
  static const LoadedReader reader = [name] {
    LoadedReader loaded;
    loading_for = name;
    const std::terminate_handler before =
        std::set_terminate(reader_failed_to_start);
    loaded.read = reinterpret_cast<ReadPicture>(
        module_entry(READER_MODULE_FILE, READER_MODULE_ENTRY, loaded.missing));
    std::set_terminate(before);
    return loaded;
  }();
  return reader;
}

}  // namespace

bool read_with_library(const char* name, cv::Mat& picture) {
  const ReadPicture read = loaded_reader(name).read;
  if (read == nullptr) {
    picture.release();
    return false;
  }
  return read(name, SAMPLE_READ_FLAGS, &picture);
}

void load_library_reader(const char* name) { loaded_reader(name); }

std::string why_library_reader_missing() {
  // Asked only after a sample failed to load, by which time the module was
  // needed, and loaded or not.
  return loaded_reader(nullptr).missing;
}

}  // namespace objcount
