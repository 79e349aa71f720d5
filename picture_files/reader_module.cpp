#include "picture_files/reader_module.h"

#include <opencv2/imgcodecs.hpp>

static_assert(objcount::SAMPLE_READ_FLAGS ==
                  (cv::IMREAD_ANYDEPTH | cv::IMREAD_ANYCOLOR),
              "samples are read as stored");

extern "C" bool objcount_read_picture(const char* name, int flags,
                                      cv::Mat* picture) {
  try {
    *picture = cv::imread(name, flags);
  } catch (const cv::Exception&) {
    // The reader throws, rather than returning nothing, for some headers it
    // refuses (a picture claiming more than 2^30 pixels, for one).
    picture->release();
  }
  return !picture->empty();
}
