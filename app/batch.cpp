#include "app/batch.h"

#include <cstdio>
#include <new>
#include <string>
#include <utility>

#include <opencv2/core.hpp>

#include "analysis/image_conventions.h"
#include "analysis/sample_analysis.h"
#include "analysis/working_set.h"
#include "app/background_save.h"
#include "app/look_ahead.h"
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
  LookAhead ahead;
  DisplayState display = DisplayState::unknown;
  bool told_no_display = false;
  // The sample being committed, and how many beyond it are prepared.
  int sample = 0;
  int look_ahead = LOOK_AHEAD;
  // The previous sample's result picture, once it has failed to be
  // written.
  std::string unsaved_result;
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

// The previous sample is complete once its result picture is written;
// its working set then goes back to the pool. False when the picture could
// not be written: that is the run's stop.
bool previous_sample_complete(Run& run) {
  if (!run.unsaved_result.empty()) return false;
  SavedPicture previous = finish_saving();
  if (!previous.pending) return true;
  if (!previous.saved) {
    run.unsaved_result = previous.names.Result_name;
    return false;
  }
  give_back(run.ahead, std::move(previous.ws));
  return true;
}

// Ends the run with one line on standard output, or with the previous
// sample's, should its picture have failed. The reports keep what was
// written to them; should closing them fail as well, the line already
// says why the run stopped.
int stop(Run& run, const std::string& line) {
  const bool previous_complete = previous_sample_complete(run);
  std::printf("%s\n", previous_complete
                          ? line.c_str()
                          : unwritten_line(run.unsaved_result.c_str()).c_str());
  close_reports(run.reports);
  return 1;
}

// The stop on the previous sample's result picture.
int stop_for_unsaved(Run& run) {
  return stop(run, unwritten_line(run.unsaved_result.c_str()));
}

// A stop whose standard output line does not name the sample: standard
// error gets one line that does, with the cause.
int stop_at_sample(Run& run, const std::string& line, const char* Image_name,
                   const std::string& cause) {
  if (!previous_sample_complete(run)) return stop_for_unsaved(run);
  std::fflush(stdout);
  std::fprintf(stderr, "objcount: %s: %s\n", Image_name, cause.c_str());
  return stop(run, line);
}

// Asks once whether windows can be shown: a display answers and the
// windows module loads. Should the toolkit then fail, the reports keep what
// they have so far.
void find_out_about_windows(Run& run) {
  if (run.display != DisplayState::unknown) return;
  const bool reachable = display_reachable();
  run.display = reachable && load_windows() ? DisplayState::reachable
                                            : DisplayState::absent;
  // A module that would not load has said so itself.
  run.told_no_display = reachable;
  if (run.display == DisplayState::reachable) handle_toolkit_failures();
}

// Where a display is named, the windows module and the toolkit's libraries
// are loaded while the first samples are still being read and analysed.
// The toolkit itself starts with the first windows: should it fail, that
// must not come before a stop of the first sample.
void start_windows_early(Run& run) {
  if (display_named()) find_out_about_windows(run);
}

bool windows_can_be_shown(Run& run) {
  if (run.display == DisplayState::unknown) {
    find_out_about_windows(run);
  }
  if (run.display == DisplayState::absent && !run.told_no_display) {
    run.told_no_display = true;
    std::fputs(
        "objcount: no display; result pictures are saved without being "
        "shown\n",
        stderr);
  }
  return run.display == DisplayState::reachable;
}

// The sample's report lines, once the previous sample is complete; its
// working set then serves the sample after next. Returns the exit status
// of a stop, or 0.
int write_sample_lines(Run& run, const PreparedSample& prepared) {
  if (!previous_sample_complete(run)) return stop_for_unsaved(run);
  start_ahead(run.ahead, run.sample + run.look_ahead);
  const SampleResult& result = prepared.result;
  write_sample_reports(run.reports, prepared.names.Image_name,
                       &result.Gravity[FIRST_LABEL], result.region_count);
  if (const char* failed = report_that_failed(run.reports)) {
    return stop(run, unwritten_line(failed));
  }
  return 0;
}

// Writes a sample that stands: its report lines, then its result picture,
// after a key press in its windows where a display answers. The windows
// come up while the previous sample's picture is still being written;
// with none being written, after the lines, so that a toolkit failing on
// the first windows finds the first sample's lines written. Returns the
// exit status of a stop, or 0.
int write_sample(Run& run, PreparedSample& prepared) {
  const bool shown = windows_can_be_shown(run);
  const WorkingSet& ws = prepared.ws;
  bool windows_open = false;
  // Should the window toolkit abort the process, the reports keep what
  // they have so far.
  std::fflush(nullptr);
  if (shown && saving_pending()) {
    show_windows(ws.Orig_image, ws.Result_image);
    windows_open = true;
  }
  const int status = write_sample_lines(run, prepared);
  if (status == 0 && shown) {
    std::fflush(nullptr);
    if (!windows_open) show_windows(ws.Orig_image, ws.Result_image);
    windows_open = true;
    wait_for_key();
  }
  if (status == 0) start_saving(prepared.names, std::move(prepared.ws));
  if (windows_open) close_windows();
  return status;
}

// Writes the prepared sample, or its stop. Returns the exit status of a
// stop, or 0.
int commit_sample(Run& run, PreparedSample& prepared) {
  const char* Image_name = prepared.names.Image_name;
  if (!prepared.failure.empty()) {
    return stop(run, sample_failure_line(Image_name, prepared.failure.c_str()));
  }
  if (prepared.loading == Loading::not_loaded) {
    return stop_at_sample(run, SAMPLE_NOT_FOUND_LINE, Image_name,
                          why_sample_not_loaded(Image_name));
  }
  if (prepared.loading == Loading::not_8bit) {
    return stop(run, not_8bit_line(Image_name));
  }
  if (prepared.result.outcome == LabellingOutcome::limit_reached) {
    return stop_at_sample(run, LABEL_LIMIT_LINE, Image_name, LABEL_LIMIT_CAUSE);
  }
  return write_sample(run, prepared);
}

// The library reports a picture too large for memory, and its own faults,
// by throwing; either stops the run in order, never by an abort.
int commit_sample_guarded(Run& run, PreparedSample& prepared) {
  const char* Image_name = prepared.names.Image_name;
  try {
    return commit_sample(run, prepared);
  } catch (const std::bad_alloc&) {
    return stop(run, sample_failure_line(Image_name, "out of memory"));
  } catch (const cv::Exception& error) {
    return stop(run, sample_failure_line(Image_name, error.err.c_str()));
  }
}

// Prepares and commits the next sample. A sample prepared beside others
// that may have run short of memory they held is prepared again before its
// stop is believed, with nothing else held: neither the samples prepared
// ahead nor the previous sample's picture, which is finished first. From
// then on, one sample at a time. Returns the exit status of a stop, or 0.
int commit_next_sample(Run& run) {
  if (run.ahead.alone && !previous_sample_complete(run)) {
    return stop_for_unsaved(run);
  }
  PreparedSample prepared = take(run.ahead, run.sample);
  if (!run.ahead.alone && may_have_run_short(prepared)) {
    release_working_set(prepared.ws);
    go_alone(run.ahead);
    if (!previous_sample_complete(run)) return stop_for_unsaved(run);
    prepared = take(run.ahead, run.sample);
  }
  return commit_sample_guarded(run, prepared);
}

// Samples are written strictly in turn: sample n's lines and picture only
// once sample n - 1 is complete, and nothing after a stop. Later samples
// are read and analysed meanwhile.
int run_samples(Run& run) {
  if (display_named()) run.look_ahead = LOOK_AHEAD_WITH_WINDOWS;
  for (int n = 0; n <= run.look_ahead; ++n) start_ahead(run.ahead, n);
  start_windows_early(run);
  int status = 0;
  for (run.sample = 0; run.sample < SAMPLE_COUNT && status == 0; ++run.sample) {
    status = commit_next_sample(run);
  }
  if (status == 0 && !previous_sample_complete(run)) {
    status = stop_for_unsaved(run);
  }
  stop_ahead(run.ahead);
  return status;
}

}  // namespace

int run_batch() {
  Run run;
  if (!open_reports(run.reports)) return stop(run, REPORT_NOT_OPENED_LINE);
  if (const char* failed = report_that_failed(run.reports)) {
    return stop(run, unwritten_line(failed));
  }
  if (const int status = run_samples(run); status != 0) return status;
  if (const char* failed = close_reports(run.reports)) {
    return stop(run, unwritten_line(failed));
  }
  return 0;
}

}  // namespace objcount
