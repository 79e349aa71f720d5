#include "app/pipeline.h"

#include <cerrno>
#include <utility>

#include <unistd.h>

namespace objcount {

namespace {

// The disk (or the user's quota) was full: perhaps only for the pictures
// written beside this one.
bool short_of_room(int error) { return error == ENOSPC || error == EDQUOT; }

}  // namespace

Pipeline::Pipeline(const RunPlan& plan, Labels labels)
    : ahead_(start_look_ahead(plan, labels)) {}

PreparedSample Pipeline::take(int n) { return take_prepared(*ahead_, n); }

PreparedSample Pipeline::retry_alone_if_short(int n, PreparedSample&& sample) {
  // A sample tried again alone must find nothing else holding memory, the
  // thread that frees an earlier picture included.
  const bool may_be_retried =
      !sample.failure.empty() || sample.loading == Loading::not_loaded;
  if (may_be_retried && freeing_.outcome.valid()) finish_work(freeing_);
  return objcount::retry_alone_if_short(*ahead_, n, std::move(sample));
}

void Pipeline::prepare_ahead_of(int n) {
  objcount::prepare_ahead_of(*ahead_, n);
}

std::optional<Stop> Pipeline::name_picture(PreparedSample& sample) {
  WrittenPicture written = finish_work(sample.picture);
  if (short_of_room(written.error) && !prepares_alone(*ahead_)) {
    // The later samples' pictures give back the room they took, and this
    // one is tried again alone, as it would have been written in turn.
    go_alone(*ahead_);
    written = write_here_and_now(sample);
  }
  const char* Result_name = sample.names.Result_name;
  if (written.error != 0) return unwritten(Result_name, written.error);
  int replaced = -1;
  if (const int error = name_new_file(written.file, Result_name, &replaced)) {
    return unwritten(Result_name, error);
  }
  give_back(*ahead_, std::move(sample.ws));
  if (replaced >= 0) free_replaced(replaced);
  return std::nullopt;
}

void Pipeline::free_replaced(int replaced) {
  if (freeing_.outcome.valid()) finish_work(freeing_);
  // One sample at a time, nothing runs beside it.
  start_work(
      freeing_, [replaced] { return ::close(replaced); },
      prepares_alone(*ahead_) ? WorkPlace::here_and_now
                              : WorkPlace::worker_or_here);
}

}  // namespace objcount
