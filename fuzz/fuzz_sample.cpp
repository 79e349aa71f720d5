// libFuzzer target: the bytes are a sample file. They are decoded by the
// library the way the run loads a sample, and by the plain BMP reader,
// which must read exactly what the library reads wherever it takes a file
// on; a picture with 8-bit channels goes through the whole analysis of one
// sample.

#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

#include "analysis/sample_analysis.h"
#include "analysis/working_set.h"
#include "app/sample_file.h"
#include "picture_files/plain_bmp.h"
#include "picture_files/reader_module.h"

namespace {

bool same_pixels(const cv::Mat& a, const cv::Mat& b) {
  if (a.size() != b.size() || a.type() != b.type()) return false;
  cv::Mat differs;
  cv::compare(a.reshape(1), b.reshape(1), differs, cv::CMP_NE);
  return cv::countNonZero(differs) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const cv::Mat bytes(1, static_cast<int>(size), CV_8UC1,
                      const_cast<std::uint8_t*>(data));
  objcount::WorkingSet ws;
  try {
    ws.Orig_image = cv::imdecode(bytes, objcount::SAMPLE_READ_FLAGS);
  } catch (const cv::Exception&) {
    ws.Orig_image.release();  // the run counts this as "not found image!"
  }
  cv::Mat plain;
  if (objcount::decode_plain_bmp(data, size, plain) ==
          objcount::PlainRead::read &&
      !same_pixels(plain, ws.Orig_image)) {
    __builtin_trap();  // the plain reader disagrees with the library
  }
  if (ws.Orig_image.empty() || !objcount::has_8bit_channels(ws.Orig_image)) {
    return 0;
  }
  objcount::analyse_sample(ws);
  return 0;
}
