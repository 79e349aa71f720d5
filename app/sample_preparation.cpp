#include "app/sample_preparation.h"

#include <atomic>
#include <cerrno>
#include <exception>
#include <new>
#include <utility>

#include <opencv2/core.hpp>
#include <unistd.h>

#include "analysis/common/image_conventions.h"
#include "analysis/common/strips.h"
#include "analysis/levels/level_rule.h"
#include "app/stops.h"
#include "picture_files/result_picture.h"
#include "picture_files/sample_file.h"
#include "support/cached_pages.h"
#include "threads/library_loops.h"

namespace objcount {

// Counted for the tests (analysis_counts.cpp).
std::atomic<int> analyses_begun_count{0};
std::atomic<int> analyses_finished_after_stop_count{0};

namespace {

// The label image the order lends, the working set's for one turn and
// given back however the turn ends (made anew when the picture's size
// differed): one of the two owns it at any time.
struct LentLabels {
  AnalysisTurn& turn;
  WorkingSet& ws;
  LentLabels(AnalysisTurn& lender, WorkingSet& borrower)
      : turn(lender), ws(borrower) {
    ws.FinalLabel_image = std::move(turn.label_image());
  }
  ~LentLabels() { turn.label_image() = std::move(ws.FinalLabel_image); }
  LentLabels(const LentLabels&) = delete;
  LentLabels& operator=(const LentLabels&) = delete;
};

SampleResult analyse(WorkingSet& ws, AnalysisTurn& turn,
                     const Preparation& how) {
  const int strips = strips_for(ws.Orig_image.size(), how.threads);
  const LoopThreads cap(how.threads);
  if (how.for_windows) {
    return analyse_sample(ws, strips, how.rule, /*keep_components=*/true);
  }
  const LentLabels labels(turn, ws);
  ObjectRule rule = how.rule;
  // Neither saved nor shown, the result is not drawn.
  rule.draw = how.results != ResultFormat::none;
  return analyse_sample(ws, strips, rule);
}

// Reads and analyses the picture; throws what the library or memory throws.
void read_and_analyse(int n, WorkingSet& ws, AnalysisOrder& order,
                      const Preparation& how, PreparedSample& prepared) {
  if (is_cancelled(order, n)) {
    prepared.loading = Loading::cancelled;
    return;
  }
  const auto place = static_cast<std::size_t>(n);
  if (place < how.beyond_memory.size() && !how.beyond_memory[place].empty()) {
    prepared.not_loaded_why = how.beyond_memory[place];
    return;
  }
  const char* Image_name = prepared.names.Image_name.c_str();
  // Before the picture is read: an earlier picture that this one replaces
  // gives back the memory it is cached in, a millisecond or two of work,
  // for the picture and its result to take, rather than memory the system
  // has not touched for a while (which a virtual machine may have handed
  // back to its host, and is then many times slower to touch).
  drop_if_replaced_anyway(prepared.names.Result_name.c_str());
  const bool loaded =
      load_sample(Image_name, ws.Orig_image, prepared.not_loaded_why);
  // A read cannot be broken off; what it read is let go of once it is done.
  if (is_cancelled(order, n)) {
    prepared.loading = Loading::cancelled;
    return;
  }
  if (!loaded) return;
  if (!has_countable_channels(ws.Orig_image)) {
    prepared.loading = Loading::not_8bit;
    return;
  }
  if (level_beyond(how.rule.level, most_value_of(ws.Orig_image))) {
    prepared.loading = Loading::beyond_depth;
    return;
  }
  if (is_stain(how.rule.level.value.channel) && ws.Orig_image.channels() < 3) {
    prepared.loading = Loading::no_colours;
    return;
  }
  AnalysisTurn turn(order, n);
  if (!turn.granted()) {
    prepared.loading = Loading::cancelled;
    return;
  }
  prepared.loading = Loading::loaded;
  if (!how.for_windows) paint_result_over_original(ws);
  ++analyses_begun_count;
  prepared.result = analyse(ws, turn, how);
  // Given up at its strips once the run was cancelled before it, an
  // analysis that still ran to its end is counted for the tests.
  if (is_cancelled(order, n)) {
    ++analyses_finished_after_stop_count;
    prepared.loading = Loading::cancelled;
  }
}

}  // namespace

PreparedSample prepare_sample(int n, const SampleNames& names,
                              WorkingSetLease ws, AnalysisOrder& order,
                              const Preparation& how) {
  PreparedSample prepared;
  prepared.names = names;
  try {
    read_and_analyse(n, *ws, order, how, prepared);
  } catch (const AnalysisAbandoned&) {
    prepared.loading = Loading::cancelled;
  } catch (...) {
    prepared.failure = failure_reason(std::current_exception());
  }
  // A picture that stops the run ends every later picture's preparation
  // here and now, where the run does not go on past such pictures.
  if (!how.keep_going && prepared.loading != Loading::cancelled &&
      !can_be_written(prepared)) {
    cancel_from(order, n + 1);
  }
  prepared.ws = std::move(ws);
  return prepared;
}

bool can_be_written(const PreparedSample& sample) {
  return sample.failure.empty() && sample.loading == Loading::loaded &&
         sample.result.outcome == LabellingOutcome::complete;
}

WrittenPicture write_picture(const WorkingSet& ws, const Preparation& how) {
  WrittenPicture written;
  if (how.results == ResultFormat::none) return written;
  try {
    written.error = write_result_picture(written.file, ws.Result_image,
                                         how.results, how.results_folder);
  } catch (const std::bad_alloc&) {
    written.error = ENOMEM;
  }
  return written;
}

// Running short of memory, the library's reader reports a file it cannot
// read; a file that is not there at all is simply missing, and a BMP that
// the program's own reader refused says why.
bool may_have_run_short(const PreparedSample& sample) {
  return !sample.failure.empty() ||
         (sample.loading == Loading::not_loaded &&
          sample.not_loaded_why.empty() &&
          ::access(sample.names.Image_name.c_str(), F_OK) == 0);
}

}  // namespace objcount
