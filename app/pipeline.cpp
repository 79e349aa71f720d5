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

Pipeline::Pipeline(const RunPlan& plan, Kept kept, const ObjectRule& rule)
    : ahead_(start_look_ahead(plan, kept, rule)) {}

Pipeline::~Pipeline() {
  // The samples ahead are waited for and dropped first; the earlier
  // pictures are let go of last, as the run ends.
  ahead_.reset();
  free_replaced(replaced_);
}

PreparedSample Pipeline::take(int n) { return take_prepared(*ahead_, n); }

PreparedSample Pipeline::retry_alone_if_short(int n, PreparedSample&& sample) {
  return objcount::retry_alone_if_short(*ahead_, n, std::move(sample));
}

void Pipeline::prepare_ahead_of(int n) {
  objcount::prepare_ahead_of(*ahead_, n);
}

bool Pipeline::make_room_if_short(int error, PreparedSample& sample) {
  const bool picture_written = sample.picture.outcome.valid();
  if (!short_of_room(error) ||
      (prepares_alone(*ahead_) && replaced_.empty() && !picture_written)) {
    return false;
  }
  for (const int fd : replaced_) ::close(fd);
  replaced_.clear();
  go_alone(*ahead_);
  if (picture_written) (void)finish_work(sample.picture);
  return true;
}

std::optional<Stop> Pipeline::name_picture(PreparedSample& sample) {
  WrittenPicture written = sample.picture.outcome.valid()
                               ? finish_work(sample.picture)
                               : write_here_and_now(sample);
  // Tried again alone, as it would have been written in turn.
  if (make_room_if_short(written.error, sample)) {
    written = write_here_and_now(sample);
  }
  const char* Result_name = sample.names.Result_name;
  if (written.error != 0) return unwritten(Result_name, written.error);
  int replaced = -1;
  if (const int error = name_new_file(written.file, Result_name, &replaced)) {
    return unwritten(Result_name, error);
  }
  give_back(*ahead_, std::move(sample.ws));
  if (replaced >= 0) replaced_.push_back(replaced);
  return std::nullopt;
}

}  // namespace objcount
