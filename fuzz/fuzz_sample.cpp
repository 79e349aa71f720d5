// libFuzzer target: the bytes are a sample file. They are decoded the way
// the run loads a sample, and a picture with 8-bit channels goes through
// the whole analysis of one sample.

#include <cstddef>
#include <cstdint>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

#include "analysis/sample_analysis.h"
#include "analysis/working_set.h"
#include "app/sample_file.h"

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
    return 0;  // the run counts a reader that throws as "not found image!"
  }
  if (ws.Orig_image.empty() || !objcount::has_8bit_channels(ws.Orig_image)) {
    return 0;
  }
  objcount::analyse_sample(ws);
  return 0;
}
