#include "app/pipeline.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "app/names.h"
#include "support/new_file.h"

namespace objcount {

namespace {

// The disk (or the user's quota) was full: perhaps only for the pictures
// written beside this one.
bool short_of_room(int error) { return error == ENOSPC || error == EDQUOT; }

// Picture n prepared: in flight in the analysis order while it is.
PreparedSample prepare_in_order(Pipeline& pipeline, int n, WorkingSetLease ws) {
  struct InFlight {
    AnalysisOrder& order;
    int n;
    ~InFlight() { leave_order(order, n); }
  };
  const InFlight in_flight{pipeline.order, n};
  return prepare_sample(n, pipeline.names[static_cast<std::size_t>(n)],
                        std::move(ws), pipeline.order, pipeline.how);
}

// Sample n, read and analysed, is handed over first; its picture is
// written after, unless the run was cancelled before sample n was taken.
// A sample's fate is decided before it is handed over: the batch never
// takes a sample that is cancelled. Whatever fails on the way reaches the
// batch through the promise it waits on.
void prepare_and_write(Pipeline& pipeline, int n, WorkingSetLease ws,
                       std::promise<PreparedSample>& handed_over) {
  std::optional<std::promise<WrittenPicture>> written;
  SharedWorkingSet pixels;
  try {
    PreparedSample sample = prepare_in_order(pipeline, n, std::move(ws));
    sample.picture = written.emplace().get_future();
    if (can_be_written(sample)) pixels = sample.ws;
    handed_over.set_value(std::move(sample));
  } catch (...) {
    cancel_from(pipeline.order, n + 1);
    handed_over.set_exception(std::current_exception());
    return;
  }
  try {
    WrittenPicture picture;
    if (pixels == nullptr || is_cancelled(pipeline.order, n)) {
      picture.error = ECANCELED;
    } else {
      picture = write_picture(*pixels, pipeline.how);
    }
    pixels.reset();
    written->set_value(std::move(picture));
  } catch (...) {
    written->set_exception(std::current_exception());
  }
}

void start_next(Pipeline& pipeline) {
  const int n = pipeline.next++;
  enter_order(pipeline.order, n);
  std::promise<PreparedSample> handed_over;
  pipeline.ahead.push_back({n, handed_over.get_future()});
  run_in_pool(
      *pipeline.pool,
      task_of([&pipeline, n, ws = lease_working_set(pipeline.working_sets),
               handed_over = std::move(handed_over)]() mutable {
        prepare_and_write(pipeline, n, std::move(ws), handed_over);
      }));
}

int picture_count(const Pipeline& pipeline) {
  return static_cast<int>(pipeline.names.size());
}

// A sample that is an earlier sample's result picture would be read as
// the earlier run left it, were it read before this run names that
// picture.
bool may_be_read_now(const Pipeline& pipeline, int n) {
  return pipeline.reads_result[static_cast<std::size_t>(n)] <= pipeline.named;
}

void prepare_up_to(Pipeline& pipeline, int last) {
  while (!pipeline.one_at_a_time && pipeline.next <= last &&
         pipeline.next <= pipeline.first_missing &&
         pipeline.next < picture_count(pipeline) &&
         may_be_read_now(pipeline, pipeline.next)) {
    start_next(pipeline);
  }
}

// Waits for a sample prepared ahead to be done with, its picture included.
void wait_for_whole(SampleAhead& sample) {
  PreparedSample prepared = sample.prepared.get();
  if (prepared.picture.valid()) prepared.picture.wait();
}

// The samples after the one being committed are cancelled and waited for,
// the working sets kept are freed, and from now on each sample is prepared
// on this thread when it is taken.
void go_one_at_a_time(Pipeline& pipeline) {
  cancel_from(pipeline.order, pipeline.taken + 1);
  for (SampleAhead& sample : pipeline.ahead) wait_for_whole(sample);
  pipeline.ahead.clear();
  stop_keeping(*pipeline.working_sets);
  pipeline.one_at_a_time = true;
  start_over_at(pipeline.order);
}

PreparedSample prepare_here(Pipeline& pipeline, int n) {
  pipeline.next = std::max(pipeline.next, n + 1);
  enter_order(pipeline.order, n);
  return prepare_in_order(pipeline, n,
                          lease_working_set(pipeline.working_sets));
}

PreparedSample take_prepared(Pipeline& pipeline, int n) {
  if (pipeline.ahead.empty() || pipeline.ahead.front().n != n) {
    return prepare_here(pipeline, n);
  }
  PreparedSample sample = pipeline.ahead.front().prepared.get();
  pipeline.ahead.pop_front();
  return sample;
}

// Threads for the samples in flight (those ahead and the one being
// committed, whose picture may still be written), for the library's loops
// on the ones being analysed besides the threads analysing them, and one
// for the windows' scaling. With none ahead, the calling thread prepares
// and writes each sample.
PoolSettings pool_settings(const RunPlan& plan, bool for_windows) {
  PoolSettings settings;
  settings.threads = (plan.depth > 0 ? plan.depth + 1 : 0) +
                     plan.analyses * (plan.threads - 1) + (for_windows ? 1 : 0);
  return settings;
}

}  // namespace

Pipeline::Pipeline(const RunPlan& plan, const Preparation& preparation,
                   std::vector<SampleNames> pictures)
    : how(preparation),
      names(std::move(pictures)),
      depth(plan.depth),
      first_missing(plan.first_missing),
      reads_result(plan.reads_result),
      one_at_a_time(plan.depth == 0),
      working_sets(make_working_sets()),
      pool(make_pool(pool_settings(plan, how.for_windows))),
      loops(pool.get(), plan.threads) {
  order.slots = plan.analyses;
  reads_result.resize(names.size(), -1);
  if (how.keep_going) first_missing = picture_count(*this);
  // Without a thread, samples are prepared as they are taken.
  if (pool_threads(*pool) == 0) one_at_a_time = true;
  // A run planned one picture at a time is short of memory: a picture's
  // working set is freed once it is done with, for the next to take
  // afresh (the library's reader decodes into a picture of its own).
  if (one_at_a_time) stop_keeping(*working_sets);
  prepare_up_to(*this, depth);
}

EarlierFiles::~EarlierFiles() {
  try {
    let_go_when_run_ends(files);
  } catch (...) {
    // Without memory to hand them over, they are let go of here and now.
  }
}

PreparedSample take(Pipeline& pipeline, int n) {
  pipeline.taken = n;
  PreparedSample sample = take_prepared(pipeline, n);
  // A sample is cancelled only past one that stops the run, which is never
  // taken; should one come here all the same, it is prepared again rather
  // than taken for a sample without regions.
  const bool cancelled = sample.loading == Loading::cancelled;
  if (cancelled || (!pipeline.one_at_a_time && may_have_run_short(sample))) {
    sample = PreparedSample{};
    go_one_at_a_time(pipeline);
    sample = prepare_here(pipeline, n);
    // Alone it failed all the same: the picture is at fault, not the
    // memory the others held, and a run that leaves it out goes on as it
    // was planned.
    if (pipeline.how.keep_going && !can_be_written(sample)) {
      pipeline.one_at_a_time =
          pipeline.depth == 0 || pool_threads(*pipeline.pool) == 0;
    }
  }
  // Past a picture that stops the run nothing more is prepared; one left
  // out, the run goes on.
  if (!can_be_written(sample) && !pipeline.how.keep_going) return sample;
  // A sample missing at the start is there after all.
  if (n >= pipeline.first_missing) {
    pipeline.first_missing = picture_count(pipeline);
  }
  prepare_up_to(pipeline, n + pipeline.depth);
  return sample;
}

bool free_disk_space(Pipeline& pipeline, PreparedSample& sample, int error) {
  const bool picture_written = sample.picture.valid();
  if (!short_of_room(error) ||
      (pipeline.one_at_a_time && pipeline.replaced.files.held.empty() &&
       !picture_written)) {
    return false;
  }
  let_go_now(pipeline.replaced.files);
  go_one_at_a_time(pipeline);
  if (picture_written) (void)sample.picture.get();
  return true;
}

int name_picture(Pipeline& pipeline, PreparedSample& sample) {
  const ResultFormat format = pipeline.how.results;
  WrittenPicture written = sample.picture.valid()
                               ? sample.picture.get()
                               : write_picture(*sample.ws, pipeline.how);
  // Tried again with nothing beside it, as it would have been written in
  // turn.
  if (free_disk_space(pipeline, sample, written.error)) {
    written = write_picture(*sample.ws, pipeline.how);
  }
  if (written.error != 0) return written.error;
  if (format == ResultFormat::none) {
    pipeline.named = pipeline.taken;
    return 0;
  }
  const char* Result_name = sample.names.Result_name.c_str();
  HeldFile before = hold_named_file(Result_name);
  if (const int error = name_new_file(written.file, Result_name)) return error;
  keep_replaced(pipeline.replaced.files, std::move(before));
  pipeline.named = pipeline.taken;
  return 0;
}

}  // namespace objcount
