// libFuzzer target: the bytes are a sample file. They are decoded the way
// the run loads a sample, and a picture with 8-bit channels goes through
// the whole analysis of one sample, its report lines written to memory.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <opencv2/core.hpp>
#include <opencv2/core/utils/logger.hpp>
#include <opencv2/imgcodecs.hpp>

#include "analysis/result_image.h"
#include "app/sample_analysis.h"
#include "app/working_set.h"

namespace {

struct MemoryReports {
  char* count_text = nullptr;
  std::size_t count_size = 0;
  char* gravity_text = nullptr;
  std::size_t gravity_size = 0;
  objcount::Reports reports;
};

void analyse(objcount::WorkingSet& ws) {
  MemoryReports memory;
  memory.reports.count_report =
      open_memstream(&memory.count_text, &memory.count_size);
  memory.reports.gravity_report =
      open_memstream(&memory.gravity_text, &memory.gravity_size);
  if (memory.reports.count_report == nullptr ||
      memory.reports.gravity_report == nullptr) {
    std::abort();
  }
  objcount::AnalysisTables tables;
  objcount::analyse_and_report(ws, "Sample0.bmp", objcount::LABEL_NUMBER_COLOR,
                               memory.reports, tables);
  objcount::close_reports(memory.reports);
  std::free(memory.count_text);
  std::free(memory.gravity_text);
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
    return 0;  // the run counts a reader that throws as "not found image!"
  }
  if (ws.Orig_image.empty() || !objcount::has_8bit_channels(ws.Orig_image)) {
    return 0;
  }
  analyse(ws);
  return 0;
}
