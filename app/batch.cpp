#include "app/batch.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/common/image_conventions.h"
#include "analysis/common/map_memory.h"
#include "app/names.h"
#include "app/pipeline.h"
#include "app/run_plan.h"
#include "app/sample_preparation.h"
#include "app/stops.h"
#include "display/display.h"
#include "picture_files/sample_file.h"
#include "report/reports.h"
#include "report/table.h"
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
  int left_out = 0;
  // Esc was pressed: the rest are saved without windows.
  bool windows_skipped = false;
  Reports reports;
  Table table;  // no path: none asked for
  // Started once the run is sized, after the reports are open.
  std::optional<Pipeline> pipeline;
  // Whether windows can be shown is found out once, when first needed.
  bool asked_about_windows = false;
  bool told_no_windows = false;
  const WindowsModule* windows = nullptr;  // none: pictures saved unshown
};

// Finds out once whether windows can be shown: a display answers and the
// windows module loads.
void find_out_about_windows(Run& run) {
  if (run.asked_about_windows) return;
  run.asked_about_windows = true;
  const bool reachable = display_reachable();
  if (reachable) run.windows = load_windows();
  // A module that would not load has said so itself.
  run.told_no_windows = reachable;
  if (run.windows != nullptr) run.windows->handle_toolkit_failures();
}

// The windows module, or nullptr when there are no windows, which is said
// once on standard error.
const WindowsModule* ask_for_windows(Run& run) {
  find_out_about_windows(run);
  if (run.windows == nullptr && !run.told_no_windows) {
    run.told_no_windows = true;
    std::fputs(
        "objcount: no display; result pictures are saved without being "
        "shown\n",
        stderr);
  }
  return run.windows;
}

// A sample's windows while they stand. They close however the sample's
// writing ends, a throw included.
struct SampleWindows {
  const WindowsModule* module = nullptr;  // none: not open

  SampleWindows() = default;
  SampleWindows(const SampleWindows&) = delete;
  SampleWindows& operator=(const SampleWindows&) = delete;
  ~SampleWindows() {
    if (module == nullptr) return;
    try {
      module->close_windows();
    } catch (...) {
      // Already on the way out of the sample: nothing more to be done.
    }
  }
  bool open() const { return module != nullptr; }
};

void run_aside(void* threads, Task&& task) {
  run_in_pool(*static_cast<ThreadPool*>(threads), std::move(task));
}

// Opens the sample's windows, when there can be any.
void show_sample_windows(Run& run, const PreparedSample& sample,
                         SampleWindows& windows) {
  const WindowsModule* module = ask_for_windows(run);
  if (module == nullptr) return;
  // Should the window toolkit abort the process, what the run has said so
  // far is out; the reports are whole files under their names already.
  std::fflush(nullptr);
  windows.module = module;
  ShownSample shown;
  shown.Orig_image = sample.ws->Orig_image;
  shown.Result_image = sample.ws->Result_image;
  shown.FinalLabel_image = sample.ws->FinalLabel_image;
  shown.Image_name = sample.names.Image_name.c_str();
  shown.level = sample.result.level;
  shown.min_area = run.rule.min_area;
  shown.region_count = sample.result.region_count;
  shown.Gravity = sample.result.Gravity.data();
  shown.Area = sample.result.Area.data();
  shown.max_area = run.rule.rules.max_area;
  shown.Components_image = sample.ws->Components_image;
  shown.verdicts = sample.result.verdicts.data();
  shown.verdict_count = sample.result.verdicts.size();
  shown.aside = {run.pipeline->pool.get(), run_aside};
  module->show_windows(shown, held_display());
}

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
  if (sample.result.outcome == LabellingOutcome::limit_reached) {
    return label_limit(Image_name, rule.min_area);
  }
  return std::nullopt;
}

// The options that would count with Otsu's method, for objects lighter or
// darker than their background, the other rules kept as they are.
std::string otsu_options(const ObjectRule& rule, bool dark) {
  std::string options = dark ? "--dark --red auto" : "--red auto";
  if (rule.min_area != MIN_AREA) {
    options += " --min-area " + std::to_string(rule.min_area);
  }
  const RegionRules& rules = rule.rules;
  if (rules.max_area) {
    options += " --max-area " + std::to_string(*rules.max_area);
  }
  if (rules.exclude_edges) options += " --exclude-edges";
  if (rules.fill_holes) options += " --fill-holes";
  if (rules.split) options += " --split";
  if (rules.no_limit) options += " --no-limit";
  return options;
}

// What would separate a picture whose background was taken for an object.
std::string way_out(const ObjectRule& rule, const SampleResult& result) {
  const bool dark = rule.red.dark;
  const char* other_part = dark ? "lighter" : "darker";
  if (rule.otsu) {
    return std::string("where the objects are the ") + other_part +
           " part, try objcount " + otsu_options(rule, !dark);
  }
  if (!result.otsu_level) {
    return "its red is one value all over, so no level separates it";
  }
  return "Otsu's method separates this picture at red " +
         std::to_string(*result.otsu_level) + ": try objcount " +
         otsu_options(rule, dark) + " (" + otsu_options(rule, !dark) +
         " where the objects are the " + other_part + " part)";
}

// A region over half the picture most likely means a background taken for
// an object: said once for the sample, with the options that would
// separate it; nothing the run writes changes.
void hint_at_background_counted(const ObjectRule& rule,
                                const PreparedSample& sample) {
  const SampleResult& result = sample.result;
  if (result.region_count == 0) return;
  const auto first = result.Area.begin() + FIRST_LABEL;
  const auto largest_at = std::max_element(first, result.Area.end());
  const std::int64_t largest_area = *largest_at;
  const auto largest = static_cast<int>(largest_at - result.Area.begin());
  if (!covers_over_half(largest_area, sample.ws->Orig_image)) return;
  const auto pixels = static_cast<std::int64_t>(sample.ws->Orig_image.total());
  std::fflush(stdout);
  std::fprintf(stderr,
               "objcount: %s: region %d covers %d %% of the picture, so its "
               "background is taken for an object; %s\n",
               sample.names.Image_name.c_str(), largest,
               static_cast<int>(100 * largest_area / pixels),
               way_out(rule, result).c_str());
}

// Under Otsu's method, each sample's level, so that the run can be
// repeated with it.
void tell_otsu_level(const ObjectRule& rule, const PreparedSample& sample) {
  if (!rule.otsu || sample.loading != Loading::loaded ||
      !sample.failure.empty()) {
    return;
  }
  const RedLevel& level = sample.result.level;
  std::fflush(stdout);
  if (level.nothing) {
    std::fprintf(stderr,
                 "objcount: %s: red is one value all over; Otsu's method has "
                 "nothing to separate, so there are no objects\n",
                 sample.names.Image_name.c_str());
    return;
  }
  std::fprintf(stderr,
               "objcount: %s: objects where red is %s%d%s (Otsu's method)\n",
               sample.names.Image_name.c_str(), level.dark ? "below " : "",
               level.level, level.dark ? "" : " or more");
}

// The reports, then the table, brought up to their text.
std::optional<Stop> write_lines(Run& run, PreparedSample& sample) {
  Pipeline& pipeline = *run.pipeline;
  const char* failed = write_reports(run.reports);
  // Pictures written ahead may have taken the room the lines needed.
  if (failed != nullptr &&
      free_disk_space(pipeline, sample, run.reports.error)) {
    failed = write_reports(run.reports);
  }
  if (failed != nullptr) return unwritten(failed, run.reports.error);
  if (run.table.path.empty() || write_table(run.table)) return std::nullopt;
  if (free_disk_space(pipeline, sample, run.table.error) &&
      write_table(run.table)) {
    return std::nullopt;
  }
  return unwritten(run.table.path.c_str(), run.table.error);
}

// A picture's lines in the reports and the table, taken back unless its
// result picture has its name: after a stop, a picture is in the files
// exactly when its result picture is whole under its name.
struct LinesOnTrial {
  Run& run;
  ReportEnds reports;
  off_t table = 0;
  bool kept = false;

  explicit LinesOnTrial(Run& owner)
      : run(owner),
        reports(report_ends(owner.reports)),
        table(owner.table.file.size) {}
  LinesOnTrial(const LinesOnTrial&) = delete;
  LinesOnTrial& operator=(const LinesOnTrial&) = delete;
  ~LinesOnTrial() {
    if (kept) return;
    take_back_reports(run.reports, reports);
    if (!run.table.path.empty()) take_back_table(run.table, table);
  }
};

// A picture that cannot be counted, left out: said on standard error.
void leave_out(Run& run, const Stop& why) {
  ++run.left_out;
  std::fflush(stdout);
  std::fprintf(stderr, "objcount: %s; left out\n",
               (why.cause.empty() ? why.line : why.cause).c_str());
}

// Shows the picture's windows and waits for a key, unless Esc was
// pressed before: with pictures named, Esc goes through the rest unshown.
// The windows stand until `windows` goes.
void show_and_wait(Run& run, const PreparedSample& sample, int n,
                   SampleWindows& windows) {
  if (run.windows_skipped) return;
  show_sample_windows(run, sample, windows);
  if (!windows.open()) return;
  const bool more_to_come = n + 1 < static_cast<int>(run.names.size());
  if (windows.module->wait_for_key() == ESCAPE_KEY && run.pictures_named &&
      more_to_come) {
    run.windows_skipped = true;
    std::fflush(stdout);
    std::fputs(
        "objcount: Esc: the rest of the pictures are counted and saved "
        "without being shown\n",
        stderr);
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
  if (!stop && !run.windows_skipped) ask_for_windows(run);
  tell_otsu_level(run.rule, sample);
  if (stop && run.keep_going) {
    leave_out(run, *stop);
    return std::nullopt;
  }
  if (stop) return stop;
  LinesOnTrial lines(run);
  const SampleResult& result = sample.result;
  add_sample_to_reports(run.reports, sample.names.Image_name,
                        result.Gravity.data() + FIRST_LABEL,
                        result.region_count);
  if (!run.table.path.empty()) {
    add_sample_to_table(run.table, sample.names.Image_name, result.measures);
  }
  stop = write_lines(run, sample);
  if (stop) return stop;
  hint_at_background_counted(run.rule, sample);
  SampleWindows windows;
  show_and_wait(run, sample, n, windows);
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

// Where a display is named, the windows module and the toolkit's libraries
// are loaded while the first samples are still being read and analysed.
// The toolkit itself starts with the first windows: should it fail, that
// must not come before a stop of the first sample.
void start_windows_early(Run& run) {
  if (display_named()) find_out_about_windows(run);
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
  start_windows_early(run);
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

// The table comes first, so that a table that cannot be made stops the run
// before the reports are replaced.
std::optional<Stop> run_with_reports(Run& run) {
  if (!run.table.path.empty() && !open_table(run.table)) {
    const char* path = run.table.path.c_str();
    if (run.table.text_refused) return unwritten(path, run.table.error);
    return report_not_opened(path, run.table.error);
  }
  if (const char* unopened = open_reports(run.reports)) {
    // A disk too full for the header is a write that failed, as it is
    // later in the run.
    if (run.reports.text_refused) return unwritten(unopened, run.reports.error);
    return report_not_opened(unopened, run.reports.error);
  }
  return run_samples(run);
}

// Two runs in one folder would write the same files: the second stops
// before it writes anything. A run that holds the lock knows that no other
// run is writing there, so the hidden files of the program's own that it
// finds were left by runs that were killed.
std::optional<Stop> take_folder() {
  switch (take_working_folder()) {
    case FolderLock::taken:
      (void)remove_left_hidden_files();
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

// What the run was asked for.
struct RunRequest {
  const ObjectRule& rule;
  const std::string& table;
  const std::vector<std::string>& pictures;
  bool keep_going;
};

std::optional<Stop> run_in_folder(Run& run, const RunRequest& request) {
  if (std::optional<Stop> stop = take_folder()) return stop;
  run.rule = request.rule;
  run.table.path = request.table;
  run.names = names_of_run(request.pictures);
  run.pictures_named = !request.pictures.empty();
  run.keep_going = request.keep_going;
  return run_with_reports(run);
}

}  // namespace

int run_batch(const ObjectRule& rule, const std::string& table,
              const std::vector<std::string>& pictures, bool keep_going) {
  Run run;
  const std::optional<Stop> stop =
      run_in_folder(run, {rule, table, pictures, keep_going});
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
