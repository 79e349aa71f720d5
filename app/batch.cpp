#include "app/batch.h"

#include <cerrno>
#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/common/map_memory.h"
#include "app/level_messages.h"
#include "app/names.h"
#include "app/pipeline.h"
#include "app/run_outputs.h"
#include "app/run_plan.h"
#include "app/sample_preparation.h"
#include "app/sample_windows.h"
#include "app/stops.h"
#include "display/display.h"
#include "picture_files/sample_file.h"
#include "support/new_file.h"
#include "support/process_setup.h"
#include "support/progress.h"

namespace objcount {

namespace {

struct Run {
  ObjectRule rule;
  std::vector<SampleNames> names;  // every picture, in order
  // Pictures named on the command line, rather than the samples.
  bool pictures_named = false;
  // A picture that cannot be counted is left out, rather than a stop.
  bool keep_going = false;
  ResultFormat results = ResultFormat::bmp;
  std::string output;  // as RunRequest has it
  int left_out = 0;
  RunOutputs outputs;
  // Started once the run is sized, after the outputs are open.
  std::optional<Pipeline> pipeline;
  RunWindows windows;
};

// Why a prepared sample cannot be written, if it cannot.
std::optional<Stop> stop_for(const ObjectRule& rule,
                             const PreparedSample& sample) {
  const char* Image_name = sample.names.Image_name.c_str();
  if (!sample.failure.empty())
    return sample_failure(Image_name, sample.failure);
  if (sample.loading == Loading::not_loaded) {
    return sample_not_found(
        Image_name, why_sample_not_loaded(Image_name, sample.not_loaded_why));
  }
  if (sample.loading == Loading::not_8bit) {
    return not_8bit(Image_name, sample.ws->Orig_image);
  }
  if (sample.loading == Loading::beyond_depth) {
    return beyond_depth(Image_name, rule.level, sample.ws->Orig_image);
  }
  if (sample.loading == Loading::no_colours) {
    return no_colours(Image_name, channel_name(rule.level.value.channel));
  }
  if (sample.result.outcome == LabellingOutcome::limit_reached) {
    return label_limit(Image_name, rule.min_area);
  }
  return std::nullopt;
}

// The outputs brought up to their text. Pictures written ahead may have
// taken the room the lines needed: each output is tried once more after
// they are dropped.
std::optional<Stop> write_lines(Run& run, PreparedSample& sample) {
  std::optional<Unwritten> failed = write_outputs(run.outputs);
  Output retried = Output::none;
  while (failed && failed->output != retried &&
         free_disk_space(*run.pipeline, sample, failed->error)) {
    retried = failed->output;
    failed = write_outputs(run.outputs, retried);
  }
  if (failed) return unwritten(failed->path, failed->error);
  return std::nullopt;
}

// A picture that cannot be counted, left out: said on standard error.
void leave_out(Run& run, const Stop& why) {
  ++run.left_out;
  std::fflush(stdout);
  std::fprintf(stderr, "objcount: %s; left out\n",
               (why.cause.empty() ? why.line : why.cause).c_str());
}

// A run without pictures named in a folder without Sample0.bmp was most
// likely meant for other pictures.
void advise_if_no_samples(const PreparedSample& sample, Stop& stop) {
  if (sample.loading == Loading::not_loaded && sample.not_loaded_why.empty() &&
      ::access(sample.names.Image_name.c_str(), F_OK) != 0) {
    advise_naming_pictures(stop);
  }
}

// Picture n once the previous one is done with: its stop (or, with
// --keep-going, the picture left out), or its report lines, then its
// result picture's name, after a key press in its windows where they can
// be shown. Should the picture not take its name, its lines are taken
// back.
std::optional<Stop> commit_sample(Run& run, int n) {
  Pipeline& pipeline = *run.pipeline;
  PreparedSample sample = take(pipeline, n);
  std::optional<Stop> stop = stop_for(run.rule, sample);
  // Whether there are windows is settled, and said, before the lines.
  if (!stop && !run.windows.skipped) ask_for_windows(run.windows);
  tell_level_found(run.rule, sample);
  if (stop && run.keep_going) {
    leave_out(run, *stop);
    return std::nullopt;
  }
  if (stop && n == 0 && !run.pictures_named) {
    advise_if_no_samples(sample, *stop);
  }
  if (stop) return stop;
  LinesOnTrial lines(run.outputs);
  add_to_outputs(run.outputs, sample.names.Image_name, sample.result,
                 sample.ws->Orig_image.size());
  stop = write_lines(run, sample);
  if (stop) return stop;
  hint_at_background_counted(run.rule, sample, run.pictures_named);
  SampleWindows windows;
  const bool more_to_come = n + 1 < static_cast<int>(run.names.size());
  show_and_wait(
      run.windows, sample,
      {run.rule, run.pipeline->pool.get(), run.pictures_named && more_to_come},
      windows);
  if (const int error = name_picture(pipeline, sample)) {
    return unwritten(sample.names.Result_name.c_str(), error);
  }
  lines.kept = true;
  return std::nullopt;
}

const char* image_name_of(const Run& run, int n) {
  return run.names[static_cast<std::size_t>(n)].Image_name.c_str();
}

// A task of the run's pool that failed with nobody waiting for its outcome
// stops the run at its next step, on the sample of that step.
std::optional<Stop> task_failure(Run& run, int n) {
  const std::exception_ptr failure = take_task_failure(*run.pipeline->pool);
  if (!failure) return std::nullopt;
  return sample_failure(image_name_of(run, n), failure_reason(failure));
}

// The library reports a picture too large for memory, and its own faults,
// by throwing; either stops the run in order, never by an abort.
std::optional<Stop> commit_sample_guarded(Run& run, int n) {
  if (std::optional<Stop> stop = task_failure(run, n)) return stop;
  hide_progress();
  std::optional<Stop> stop;
  try {
    stop = commit_sample(run, n);
  } catch (...) {
    stop = sample_failure(image_name_of(run, n),
                          failure_reason(std::current_exception()));
  }
  if (!stop) show_progress(n + 1);
  return stop;
}

// Pictures are committed strictly in turn, and nothing after a stop.
// Later pictures are read, analysed and their pictures written meanwhile,
// as many as the memory left holds; a stop cancels them at once.
std::optional<Stop> run_samples(Run& run) {
  // With windows, each picture keeps its original and its own label image
  // until its windows close, for what they show and tell at the pointer.
  const bool windows_likely = display_named();
  Preparation how;
  how.for_windows = windows_likely;
  how.rule = run.rule;
  how.keep_going = run.keep_going;
  how.results = run.results;
  how.results_folder = run.output.empty() ? "." : run.output;
  const RunPlan plan =
      size_run(run.names, windows_likely ? LOOK_AHEAD_WITH_WINDOWS : LOOK_AHEAD,
               windows_likely, more_bytes_per_pixel(run.rule));
  how.threads = plan.threads;
  how.beyond_memory = plan.beyond_memory;
  keep_maps_for(plan.analyses);
  try {
    run.pipeline.emplace(plan, how, run.names);
  } catch (...) {
    return sample_failure(image_name_of(run, 0),
                          failure_reason(std::current_exception()));
  }
  // Where a display is named, the windows module and the toolkit's
  // libraries are loaded while the first samples are still being read and
  // analysed.
  start_windows_early(run.windows);
  const int count = static_cast<int>(run.names.size());
  start_progress(count);
  show_progress(0);
  for (int n = 0; n < count; ++n) {
    if (std::optional<Stop> stop = commit_sample_guarded(run, n)) {
      run.pipeline.reset();
      return stop;
    }
  }
  hide_progress();
  // A task that failed while the last picture was committed.
  std::optional<Stop> stop = task_failure(run, count - 1);
  run.pipeline.reset();
  return stop;
}

std::optional<Stop> run_with_outputs(Run& run) {
  if (std::optional<Stop> stop = open_outputs(run.outputs, run.output)) {
    return stop;
  }
  return run_samples(run);
}

// Two runs in one folder would write the same files: the second stops
// before it writes anything. A run that holds the lock knows that no other
// run is writing there, so the hidden files of the program's own that it
// finds were left by runs that were killed.
std::optional<Stop> take_folder(const std::string& folder) {
  switch (take_working_folder(folder.c_str())) {
    case FolderLock::taken:
      (void)remove_left_hidden_files(folder);
      return std::nullopt;
    case FolderLock::held_elsewhere:
      return folder_in_use();
    case FolderLock::cannot_be_opened:
      return folder_not_lockable(errno);
    case FolderLock::no_locks_here:
      break;
  }
  return std::nullopt;
}

std::optional<Stop> run_in_folder(Run& run, const RunRequest& request) {
  const std::string folder = request.output.empty() ? "." : request.output;
  if (std::optional<Stop> stop = take_folder(folder)) return stop;
  run.output = request.output;
  run.rule = request.rule;
  run.outputs.table.path = request.table;
  run.outputs.summary.path = request.summary;
  run.results = request.results;
  run.names = names_of_run(request.pictures, result_extension(run.results),
                           request.results_by_name, request.output);
  run.pictures_named = !request.pictures.empty();
  run.keep_going = request.keep_going;
  return run_with_outputs(run);
}

}  // namespace

int run_batch(const RunRequest& request) {
  Run run;
  const std::optional<Stop> stop = run_in_folder(run, request);
  hide_progress();
  if (stop) {
    print_stop(*stop);
    return 1;
  }
  if (run.left_out == 0) return 0;
  std::fprintf(stderr, "objcount: %d of %zu pictures left out\n", run.left_out,
               run.names.size());
  return 1;
}

}  // namespace objcount
