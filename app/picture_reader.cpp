#include "app/picture_reader.h"

#include <opencv2/imgcodecs.hpp>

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
