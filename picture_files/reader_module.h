#pragma once
// The reader module (objcount-reader.so) holds the image codec library's
// reader, with its long chain of format libraries, for the pictures that
// are not plain BMPs. The program loads it the first time it meets one
// (library_reader.h) and never includes the codec library's headers.

#include <opencv2/core.hpp>

namespace objcount {

constexpr const char* READER_MODULE_FILE = "objcount-reader.so";
constexpr const char* READER_MODULE_ENTRY = "objcount_read_picture";

// A sample is read as stored: any depth (cv::IMREAD_ANYDEPTH, 2), any
// channel count (cv::IMREAD_ANYCOLOR, 4). The module checks the values
// against the library's own names.
constexpr int SAMPLE_READ_FLAGS = 2 | 4;

}  // namespace objcount

// Reads the picture with the library's reader and the given flags; false
// (and an empty picture) when it cannot, including when the reader throws.
extern "C" bool objcount_read_picture(const char* name, int flags,
                                      cv::Mat* picture);
