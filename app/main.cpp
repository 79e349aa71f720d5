#include <climits>
#include <cstdio>
#include <exception>
#include <new>

#include <malloc.h>
#include <opencv2/core/utils/logger.hpp>

#include "app/batch.h"
#include "app/command_line.h"
#include "app/ending_signals.h"
#include "support/process_setup.h"

int main(int argc, char** argv) {
  objcount::open_missing_standard_descriptors();
  const objcount::CommandLine command_line =
      objcount::parse_command_line(argc, argv);
  if (command_line.request == objcount::Request::join) {
    return objcount::join_parts(objcount::join_request_of(command_line));
  }
  if (command_line.request != objcount::Request::run) {
    return objcount::answer_request(command_line);
  }
  // Before any thread starts, so that all of them leave the signals to the
  // one that waits for them.
  objcount::watch_for_ending_signals();
  // The reader's own warnings would only repeat the run's stop messages.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_ERROR);
  // Pictures and reading buffers of a megabyte or more are mapped on their
  // own and handed back to the system when freed. A sample prepared ahead
  // that ran short of memory is prepared again with nothing else in
  // flight; the memory the others held is then wholly free again, not left
  // in pieces in the heap.
  // The working sets of samples prepared ahead are reused, so their pages
  // are mapped only once.
  mallopt(M_MMAP_THRESHOLD, 1 << 20);
  mallopt(M_TRIM_THRESHOLD, INT_MAX);
  // One heap for the threads that prepare samples ahead as well: memory one
  // sample frees serves the next on any thread.
  mallopt(M_ARENA_MAX, 1);
  try {
    return objcount::run_batch(run_request_of(command_line));
  } catch (const std::bad_alloc&) {
    std::printf("objcount: out of memory\n");
    return 1;
  } catch (const std::exception& error) {
    std::printf("objcount: %s\n", error.what());
    return 1;
  }
}
