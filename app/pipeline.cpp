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
          finish_previous_picture(*pipeline_at_exit)) {
    print_stop(*stop);
    std::fflush(stdout);
  }
}

}  // namespace

Pipeline::Pipeline() {
  static const bool exits_handled =
      std::at_quick_exit(finish_picture_before_exit) == 0 &&
      std::atexit(finish_picture_before_exit) == 0;
  (void)exits_handled;
  pipeline_at_exit = this;
}

Pipeline::~Pipeline() { pipeline_at_exit = nullptr; }

void start_pipeline(Pipeline& pipeline, int depth, int threads) {
  start_look_ahead(pipeline.ahead, depth, threads);
}

bool picture_being_saved(const Pipeline& pipeline) {
  return pipeline.saving.has_value();
}

std::optional<Stop> finish_previous_picture(Pipeline& pipeline) {
  if (!pipeline.saving) return std::nullopt;
  SavedPicture saved = finish_saving(*pipeline.saving);
  const SampleNames names = pipeline.saving->names;
  pipeline.saving.reset();
  if (!saved.saved) return unwritten(names.Result_name);
  give_back(pipeline.ahead, std::move(saved.ws));
  return std::nullopt;
}

void start_saving_result(Pipeline& pipeline, const SampleNames& names,
                         WorkingSet&& ws) {
  // One sample at a time, a picture is finished before the next sample is
  // read, so that sample finds all the memory free.
  const SaveWhere where = prepares_alone(pipeline.ahead)
                              ? SaveWhere::here_and_now
                              : SaveWhere::on_worker;
  pipeline.saving = start_saving(names, std::move(ws), where);
}

}  // namespace objcount
