#include "app/pipeline.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace objcount {

namespace {

// A fatal failure of the window toolkit ends the process through
// quick_exit, and a broken display connection through exit, from inside a
// call into the toolkit or the display, which the main thread alone makes.
// The picture being written is finished first, so that no half-written
// file is left behind and nothing it uses is torn down under it; the exit
// path reaches it through this pointer, set while a pipeline exists.
Pipeline* pipeline_at_exit = nullptr;

void finish_picture_before_exit() {
  if (pipeline_at_exit == nullptr) return;
  if (const std::optional<Stop> stop =
          pipeline_at_exit->finish_previous_picture()) {
    print_stop(*stop);
    std::fflush(stdout);
  }
}

}  // namespace

Pipeline::Pipeline(const RunPlan& plan, Labels labels) {
  static const bool exits_handled =
      std::at_quick_exit(finish_picture_before_exit) == 0 &&
      std::atexit(finish_picture_before_exit) == 0;
  (void)exits_handled;
  pipeline_at_exit = this;
  ahead_ = start_look_ahead(plan, labels);
}

Pipeline::~Pipeline() { pipeline_at_exit = nullptr; }

PreparedSample Pipeline::take(int n) { return take_prepared(*ahead_, n); }

PreparedSample Pipeline::retry_alone_if_short(int n, PreparedSample&& sample) {
  return objcount::retry_alone_if_short(*ahead_, n, std::move(sample));
}

void Pipeline::prepare_ahead_of(int n) {
  objcount::prepare_ahead_of(*ahead_, n);
}

bool Pipeline::picture_being_saved() const { return saving_.has_value(); }

std::optional<Stop> Pipeline::finish_previous_picture() {
  if (!saving_) return std::nullopt;
  SavedPicture saved = finish_saving(*saving_);
  const SampleNames names = saving_->names;
  saving_.reset();
  if (saved.error != 0) return unwritten(names.Result_name, saved.error);
  give_back(*ahead_, std::move(saved.ws));
  return std::nullopt;
}

void Pipeline::start_saving(const SampleNames& names, WorkingSet&& ws) {
  // One sample at a time, a picture is finished before the next sample is
  // read, so that sample finds all the memory free.
  const SaveWhere where =
      prepares_alone(*ahead_) ? SaveWhere::here_and_now : SaveWhere::on_worker;
  objcount::start_saving(saving_.emplace(), names, std::move(ws), where);
}

}  // namespace objcount
