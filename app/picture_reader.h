#pragma once
// The reader module (objcount-reader.so) holds the image codec library's
// reader, with its long chain of format libraries, for the pictures that
// are not plain BMPs; it is loaded the first time one is met.

#include <opencv2/core.hpp>

namespace objcount {

constexpr const char* READER_MODULE_FILE = "objcount-reader.so";
constexpr const char* READER_MODULE_ENTRY = "objcount_read_picture";

}  // namespace objcount

// Reads the picture with the library's reader and the given flags; false
// (and an empty picture) when it cannot, including when the reader throws.
extern "C" bool objcount_read_picture(const char* name, int flags,
                                      cv::Mat* picture);
