#include "app/batch.h"

#include <cstdio>
#include <new>
#include <string>

#include <opencv2/core.hpp>

#include "analysis/image_conventions.h"
#include "analysis/sample_analysis.h"
#include "analysis/working_set.h"
#include "app/names.h"
#include "app/sample_file.h"
#include "display/display.h"
#include "report/reports.h"
#include "report/result_picture.h"

namespace objcount {

namespace {

enum class DisplayState { unknown, reachable, absent };

struct Run {
  Reports reports;
  DisplayState display = DisplayState::unknown;
};

// The stop lines, each built here and nowhere else.

const char* const REPORT_NOT_OPENED_LINE = "file open error!!";
const char* const SAMPLE_NOT_FOUND_LINE = "not found image!";
const char* const LABEL_LIMIT_LINE = "limit";

std::string not_8bit_line(const char* Image_name) {
  return std::string(Image_name) + ": not an 8-bit image";
}

std::string unwritten_line(const char* file_name) {
  return std::string(file_name) + ": cannot be written";
}

// A failure inside the image library while working on a sample. Its reason
// may run over several lines; the stop line is one.
std::string sample_failure_line(const char* Image_name, const char* reason) {
  std::string line = std::string(Image_name) + ": " + reason;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  line.erase(line.find_last_not_of(' ') + 1);
  return line;
}

const char* const LABEL_LIMIT_CAUSE = "more than 254 regions of over 50 pixels";

// Ends the run with one line on standard output. The reports keep what was
// written to them; should closing them fail as well, the line already says
// why the run stopped.
int stop(Run& run, const std::string& line) {
  std::printf("%s\n", line.c_str());
  close_reports(run.reports);
  return 1;
}

// A stop whose standard output line does not name the sample: standard
// error gets one line that does, with the cause.
int stop_at_sample(Run& run, const std::string& line, const char* Image_name,
                   const std::string& cause) {
  std::fflush(stdout);
  std::fprintf(stderr, "objcount: %s: %s\n", Image_name, cause.c_str());
  return stop(run, line);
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
bool display_and_save(Run& run, const WorkingSet& ws, const char* Result_name) {
  // Should the window toolkit abort the process, the reports keep what they
  // have so far.
  std::fflush(nullptr);
  const bool shown = windows_can_be_shown(run);
  if (shown) {
    handle_toolkit_failures();
    show_windows(ws.Orig_image, ws.Result_image);
    wait_for_key();
  }
  const bool saved = save_result_image(Result_name, ws.Result_image);
  if (shown) close_windows();
  return saved;
}

// One sample: load, analyse, report, show and save. Returns the exit status
// of a stop, or 0.
int process_sample(Run& run, const SampleNames& names) {
  WorkingSet ws;
  if (!load_sample(names.Image_name, ws.Orig_image)) {
    return stop_at_sample(run, SAMPLE_NOT_FOUND_LINE, names.Image_name,
                          why_sample_not_loaded(names.Image_name));
  }
  if (!has_8bit_channels(ws.Orig_image)) {
    return stop(run, not_8bit_line(names.Image_name));
  }
  const SampleResult result = analyse_sample(ws);
  if (result.outcome == LabellingOutcome::limit_reached) {
    return stop_at_sample(run, LABEL_LIMIT_LINE, names.Image_name,
                          LABEL_LIMIT_CAUSE);
  }
  write_sample_reports(run.reports, names.Image_name,
                       &result.Gravity[FIRST_LABEL], result.region_count);
  if (const char* failed = report_that_failed(run.reports)) {
    return stop(run, unwritten_line(failed));
  }
  if (!display_and_save(run, ws, names.Result_name)) {
    return stop(run, unwritten_line(names.Result_name));
  }
  release_working_set(ws);
  return 0;
}

// The library reports a picture too large for memory, and its own faults,
// by throwing; either stops the run in order, never by an abort.
int process_sample_guarded(Run& run, int n) {
  const SampleNames names = names_of_sample(n);
  try {
    return process_sample(run, names);
  } catch (const std::bad_alloc&) {
    return stop(run, sample_failure_line(names.Image_name, "out of memory"));
  } catch (const cv::Exception& error) {
    return stop(run, sample_failure_line(names.Image_name, error.err.c_str()));
  }
}

}  // namespace

int run_batch() {
  Run run;
  if (!open_reports(run.reports)) return stop(run, REPORT_NOT_OPENED_LINE);
  if (const char* failed = report_that_failed(run.reports)) {
    return stop(run, unwritten_line(failed));
  }
  for (int n = 0; n < SAMPLE_COUNT; ++n) {
    const int status = process_sample_guarded(run, n);
    if (status != 0) return status;
  }
  if (const char* failed = close_reports(run.reports)) {
    return stop(run, unwritten_line(failed));
  }
  return 0;
}

}  // namespace objcount
