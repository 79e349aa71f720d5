#include <climits>
#include <cstdio>
#include <exception>

#include <malloc.h>
#include <opencv2/core/utils/logger.hpp>

#include "app/batch.h"
#include "app/command_line.h"

int main(int argc, char** argv) {
  const objcount::CommandLine command_line =
      objcount::parse_command_line(argc, argv);
  if (command_line.request != objcount::Request::run) {
    return objcount::answer_request(command_line);
  }
  // The reader's own warnings would only repeat the run's stop messages.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  // A sample's pictures take about seven bytes per pixel. Memory freed is
  // kept in the heap instead of being handed back to the system, so the
  // same pages serve later pictures and the kernel need not map and clear
  // them again.
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  // One heap for the threads that prepare samples ahead as well: memory one
  // sample frees serves the next on any thread, and a sample tried again
  // alone finds all of it.
  mallopt(M_ARENA_MAX, 1);
  try {
    return objcount::run_batch();
  } catch (const std::exception& error) {
    std::printf("objcount: %s\n", error.what());
    return 1;
  }
}
