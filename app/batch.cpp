#include "app/batch.h"

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <new>

#include <opencv2/core.hpp>

#include "analysis/result_image.h"
#include "app/names.h"
#include "app/sample_analysis.h"
#include "app/working_set.h"
#include "display/display.h"
#include "report/reports.h"

namespace objcount {

namespace {

enum class DisplayState { unknown, reachable, absent };

struct Run {
  cv::Scalar color;
  NameBuffers names;
  Reports reports;
  AnalysisTables tables;
  DisplayState display = DisplayState::unknown;
};

// Ends the run with one line on standard output. The reports keep what was
// written to them; should closing them fail as well, the line already says
// why the run stopped.
int stop(Run& run, const char* message) {
  std::fputs(message, stdout);
  close_reports(run.reports);
  return 1;
}

int stop_with_file_unwritten(Run& run, const char* file_name) {
  char message[200];
  std::snprintf(message, sizeof message, "%s: cannot be written\n", file_name);
  return stop(run, message);
}

// A failure inside the image library while working on the current sample.
// Its reason may run over several lines; the stop message is one.
int stop_with_sample_failure(Run& run, const char* reason) {
  char message[400];
  // One byte is kept free for the line end.
  std::snprintf(message, sizeof message - 1, "%s: %s", run.names.Image_name,
                reason);
  std::size_t length = std::strlen(message);
  for (std::size_t k = 0; k < length; ++k) {
    if (message[k] == '\n' || message[k] == '\r') message[k] = ' ';
  }
  while (length > 0 && message[length - 1] == ' ') --length;
  message[length] = '\n';
  message[length + 1] = '\0';
  return stop(run, message);
}

bool windows_can_be_shown(Run& run) {
  if (run.display == DisplayState::unknown) {
    run.display =
        display_reachable() ? DisplayState::reachable : DisplayState::absent;
    if (run.display == DisplayState::absent) {
      std::fputs(
          "objcount: no display; result pictures are saved without being "
          "shown\n",
          stderr);
    }
  }
  return run.display == DisplayState::reachable;
}

// False when the result picture could not be saved.
bool display_and_save(Run& run, const WorkingSet& ws) {
  // Should the window toolkit abort the process, the reports keep what they
  // have so far.
  std::fflush(nullptr);
  const bool shown = windows_can_be_shown(run);
  if (shown) {
    show_windows(ws.Orig_image, ws.Result_image);
    wait_for_key();
  }
  build_result_name(run.names);
  const bool saved = save_result_image(run.names.Result_name, ws.Result_image);
  if (shown) close_windows();
  return saved;
}

// Runs every stage on one sample; returns the exit status of a stop, or 0.
int process_sample(Run& run, int n) {
  build_image_name(run.names, n);
  WorkingSet ws;
  if (!load_sample(run.names.Image_name, ws)) {
    return stop(run, "not found image!\n");
  }
  if (!has_8bit_channels(ws.Orig_image)) {
    char message[160];
    std::snprintf(message, sizeof message, "%s: not an 8-bit image\n",
                  run.names.Image_name);
    return stop(run, message);
  }
  if (analyse_and_report(ws, run.names.Image_name, run.color, run.reports,
                         run.tables) == LabellingOutcome::limit_reached) {
    return stop(run, "limit\n");
  }
  if (const char* failed = report_that_failed(run.reports)) {
    return stop_with_file_unwritten(run, failed);
  }
  if (!display_and_save(run, ws)) {
    return stop_with_file_unwritten(run, run.names.Result_name);
  }
  release_working_set(ws);
  return 0;
}

// The library reports a picture too large for memory, and its own faults,
// by throwing; either stops the run in order, never by an abort.
int process_sample_guarded(Run& run, int n) {
  try {
    return process_sample(run, n);
  } catch (const std::bad_alloc&) {
    return stop_with_sample_failure(run, "out of memory");
  } catch (const cv::Exception& error) {
    return stop_with_sample_failure(run, error.err.c_str());
  }
}

}  // namespace

int run_batch() {
  Run run;
  run.color = LABEL_NUMBER_COLOR;
  set_fixed_names(run.names);
  if (!open_reports(run.reports)) return stop(run, "file open error!!\n");
  if (const char* failed = report_that_failed(run.reports)) {
    return stop_with_file_unwritten(run, failed);
  }
  for (int n = 0; n < SAMPLE_COUNT; ++n) {
    const int status = process_sample_guarded(run, n);
    if (status != 0) return status;
  }
  if (const char* failed = close_reports(run.reports)) {
    return stop_with_file_unwritten(run, failed);
  }
  return 0;
}

}  // namespace objcount
