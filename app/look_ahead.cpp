#include "app/look_ahead.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <exception>
#include <future>
#include <mutex>
#include <new>
#include <set>
#include <utility>
#include <vector>

#include <opencv2/core.hpp>
#include <unistd.h>

#include "analysis/image_conventions.h"
#include "analysis/strip_labelling.h"
#include "app/worker.h"
#include "picture_files/result_picture.h"
#include "picture_files/sample_file.h"
#include "support/cached_pages.h"

namespace objcount {

namespace {

struct SampleInPreparation {
  int n = 0;
  std::future<PreparedSample> analysed;
  std::future<WrittenPicture> written;
  Worker worker;  // last, so that it is joined before the rest goes
};

// Samples are read side by side but analysed one at a time, each analysis
// with every thread of the library's parallel loop (which runs a loop
// started while another runs on the calling thread alone). Of the samples
// waiting, the earliest goes first: it is the one the run waits for.
// The label image is needed only while a sample is analysed, so the
// analyses that take turns share one, kept here between turns.
struct AnalysisTurns {
  std::mutex lock;
  std::condition_variable changed;
  bool taken = false;
  std::set<int> waiting;
  cv::Mat FinalLabel_image;  // used only by the sample whose turn it is
};

}  // namespace

struct LookAhead {
  AnalysisTurns turns;
  int threads = 1;  // analysing one sample
  Kept kept = Kept::nothing;
  ObjectRule rule;
  int depth = 0;
  int next = 0;  // the first sample not yet started or taken
  std::vector<WorkingSet> pool;
  bool alone = false;
  // Set while the samples ahead are dropped: a picture not yet begun is
  // not written then.
  std::atomic<bool> dropping{false};
  // In sample order; last, so that the samples in preparation are waited
  // for before the rest goes.
  std::deque<SampleInPreparation> queue;
};

namespace {

// Sample n's turn to be analysed, held while it exists.
struct AnalysisTurn {
  AnalysisTurns& turns;
  AnalysisTurn(AnalysisTurns& all, int n) : turns(all) {
    std::unique_lock<std::mutex> held(turns.lock);
    turns.waiting.insert(n);
    turns.changed.wait(
        held, [&] { return !turns.taken && *turns.waiting.begin() == n; });
    turns.waiting.erase(n);
    turns.taken = true;
  }
  ~AnalysisTurn() {
    const std::lock_guard<std::mutex> held(turns.lock);
    turns.taken = false;
    turns.changed.notify_all();
  }
  AnalysisTurn(const AnalysisTurn&) = delete;
  AnalysisTurn& operator=(const AnalysisTurn&) = delete;
};

// The label image the turns share, handed to a working set for one turn
// and taken back however the turn ends (made anew when the sample's size
// differed): one of the two owns it at any time.
struct BorrowedLabels {
  AnalysisTurns& turns;
  WorkingSet& ws;
  BorrowedLabels(AnalysisTurns& all, WorkingSet& borrower)
      : turns(all), ws(borrower) {
    ws.FinalLabel_image = std::move(turns.FinalLabel_image);
  }
  ~BorrowedLabels() { turns.FinalLabel_image = std::move(ws.FinalLabel_image); }
  BorrowedLabels(const BorrowedLabels&) = delete;
  BorrowedLabels& operator=(const BorrowedLabels&) = delete;
};

// Analyses the loaded sample n in strips on the look-ahead's threads, in
// its turn, in the label image the turns share; a sample small enough for
// one strip needs no turn.
SampleResult analyse_in_turn(int n, WorkingSet& ws, LookAhead& ahead) {
  const int strips = strips_for(ws.Orig_image.size(), ahead.threads);
  if (strips == 1) return analyse_sample(ws, strips, ahead.rule);
  const AnalysisTurn turn(ahead.turns, n);
  if (ahead.kept == Kept::for_windows) {
    return analyse_sample(ws, strips, ahead.rule);
  }
  const BorrowedLabels labels(ahead.turns, ws);
  return analyse_sample(ws, strips, ahead.rule);
}

// Loads and analyses sample n in the given working set; never throws.
PreparedSample prepare_sample(int n, WorkingSet&& ws, LookAhead& ahead) {
  PreparedSample prepared;
  prepared.names = names_of_sample(n);
  prepared.ws = std::move(ws);
  try {
    // Before the sample is read: an earlier picture that this one
    // replaces gives back the memory it is cached in, a millisecond or two
    // of work, for the sample and its picture to take, rather than memory
    // the system has not touched for a while (which a virtual machine may
    // have handed back to its host, and is then many times slower to
    // touch).
    drop_if_replaced_anyway(prepared.names.Result_name);
    if (!load_sample(prepared.names.Image_name, prepared.ws.Orig_image)) {
      return prepared;
    }
    if (!has_8bit_channels(prepared.ws.Orig_image)) {
      prepared.loading = Loading::not_8bit;
      return prepared;
    }
    prepared.loading = Loading::loaded;
    if (ahead.kept == Kept::nothing) paint_result_over_original(prepared.ws);
    prepared.result = analyse_in_turn(n, prepared.ws, ahead);
  } catch (const std::bad_alloc&) {
    prepared.failure = "out of memory";
  } catch (const cv::Exception& error) {
    prepared.failure = error.err;
  } catch (const std::exception& error) {
    prepared.failure = error.what();
  }
  return prepared;
}

bool can_be_written(const PreparedSample& sample) {
  return sample.failure.empty() && sample.loading == Loading::loaded &&
         sample.result.outcome == LabellingOutcome::complete;
}

// The picture into a new file under no name; nothing for no picture.
WrittenPicture write_behind(const cv::Mat& Result_image) {
  WrittenPicture written;
  if (Result_image.empty()) return written;
  try {
    written.error = write_result_behind(written.file, Result_image);
  } catch (const std::bad_alloc&) {
    written.error = ENOMEM;
  }
  return written;
}

// The picture a prepared sample has to write: its pixels, shared.
cv::Mat picture_to_write(const PreparedSample& sample) {
  return can_be_written(sample) ? sample.ws.Result_image : cv::Mat();
}

// Sample n prepared here and now, its picture written before it returns.
PreparedSample prepare_here(int n, WorkingSet&& ws, LookAhead& ahead) {
  PreparedSample sample = prepare_sample(n, std::move(ws), ahead);
  const cv::Mat picture = picture_to_write(sample);
  start_work(
      sample.picture, [&picture] { return write_behind(picture); },
      WorkPlace::here_and_now);
  return sample;
}

WorkingSet take_from_pool(LookAhead& ahead) {
  if (ahead.pool.empty()) return {};
  WorkingSet ws = std::move(ahead.pool.back());
  ahead.pool.pop_back();
  return ws;
}

// Sample n on a worker: once it is analysed it is handed over, and its
// picture is written meanwhile.
void start_preparing_next(LookAhead& ahead) {
  const int n = ahead.next;
  SampleInPreparation pending;
  pending.n = n;
  std::promise<PreparedSample> analysed;
  std::promise<WrittenPicture> written;
  pending.analysed = analysed.get_future();
  pending.written = written.get_future();
  Task task = task_of([n, ws = take_from_pool(ahead), &ahead,
                       analysed = std::move(analysed),
                       written = std::move(written)]() mutable {
    PreparedSample sample = prepare_sample(n, std::move(ws), ahead);
    cv::Mat picture = picture_to_write(sample);
    analysed.set_value(std::move(sample));
    if (ahead.dropping) picture.release();
    WrittenPicture behind = write_behind(picture);
    picture.release();
    written.set_value(std::move(behind));
  });
  if (!pending.worker.start(task)) {
    // No thread to be had, most likely for want of memory: the samples
    // already started are dropped, and each is prepared in its turn.
    go_alone(ahead);
    return;
  }
  ahead.queue.push_back(std::move(pending));
  ++ahead.next;
}

void prepare_up_to(LookAhead& ahead, int last) {
  while (!ahead.alone && ahead.next <= last && ahead.next < SAMPLE_COUNT) {
    start_preparing_next(ahead);
  }
}

// Running short of memory, a reader reports a file it cannot read; a file
// that is not there at all is simply missing.
bool may_have_run_short(const PreparedSample& sample) {
  return !sample.failure.empty() ||
         (sample.loading == Loading::not_loaded &&
          ::access(sample.names.Image_name, F_OK) == 0);
}

}  // namespace

void EndLookAhead::operator()(LookAhead* ahead) const {
  ahead->dropping = true;
  delete ahead;
}

LookAheadHandle start_look_ahead(const RunPlan& plan, Kept kept,
                                 const ObjectRule& rule) {
  LookAheadHandle ahead(new LookAhead);
  ahead->threads = plan.threads;
  ahead->kept = kept;
  ahead->rule = rule;
  ahead->depth = plan.depth;
  ahead->alone = plan.depth == 0;
  prepare_up_to(*ahead, plan.depth);
  return ahead;
}

void prepare_ahead_of(LookAhead& ahead, int n) {
  prepare_up_to(ahead, n + ahead.depth);
}

PreparedSample take_prepared(LookAhead& ahead, int n) {
  if (!ahead.queue.empty() && ahead.queue.front().n == n) {
    SampleInPreparation& front = ahead.queue.front();
    PreparedSample sample = front.analysed.get();
    sample.picture.outcome = std::move(front.written);
    sample.picture.worker = std::move(front.worker);
    ahead.queue.pop_front();
    return sample;
  }
  ahead.next = std::max(ahead.next, n + 1);
  return prepare_here(n, take_from_pool(ahead), ahead);
}

PreparedSample retry_alone_if_short(LookAhead& ahead, int n,
                                    PreparedSample&& sample) {
  if (ahead.alone || !may_have_run_short(sample)) return std::move(sample);
  sample = PreparedSample{};
  go_alone(ahead);
  return prepare_here(n, {}, ahead);
}

bool prepares_alone(const LookAhead& ahead) { return ahead.alone; }

// Drops every sample being prepared and every working set kept; from then
// on each sample is prepared in its turn.
void go_alone(LookAhead& ahead) {
  ahead.dropping = true;
  ahead.queue.clear();
  ahead.dropping = false;
  ahead.pool.clear();
  ahead.alone = true;
}

WrittenPicture write_here_and_now(const PreparedSample& sample) {
  return write_behind(picture_to_write(sample));
}

void give_back(LookAhead& ahead, WorkingSet&& ws) {
  if (ahead.alone) {
    release_working_set(ws);
    return;
  }
  ahead.pool.push_back(std::move(ws));
}

}  // namespace objcount
