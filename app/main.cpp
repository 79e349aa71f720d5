#include <cstdio>
#include <exception>

#include <opencv2/core/utils/logger.hpp>

#include "app/batch.h"

// Arguments are ignored: the run always covers the same four samples.
int main() {
  // The reader's own warnings would only repeat the run's stop messages.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  try {
    return objcount::run_batch();
  } catch (const std::exception& error) {
    std::printf("objcount: %s\n", error.what());
    return 1;
  }
}
