#include "picture_files/reader_module.h"

#include <iostream>
#include <mutex>

#include <opencv2/imgcodecs.hpp>

static_assert(objcount::SAMPLE_READ_FLAGS ==
                  (cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR),
              "samples are read as stored");

namespace {

// The reader writes its own complaint about a picture it cannot read
// (the file's name, its source line) to std::cerr, which nothing else in
// objcount uses; the run says what went wrong in its own words instead.
// From the first picture read on, std::cerr takes nothing more.
void quieten_decoder() {
  static std::once_flag quietened;
  std::call_once(quietened, [] { std::cerr.rdbuf(nullptr); });
}

}  // namespace

extern "C" bool objcount_read_picture(const char* name, int flags,
                                      cv::Mat* picture) {
  quieten_decoder();
  try {
    *picture = cv::imread(name, flags);
  } catch (const cv::Exception&) {
    // The reader throws, rather than returning nothing, for some headers it
    // refuses (a picture claiming more than 2^30 pixels, for one).
    picture->release();
  }
  return !picture->empty();
}
