#pragma once
// Everything a run has in flight, in one value with one owner: the samples
// being prepared ahead, in order, and at most one result picture being
// saved. Files are written strictly in turn: a sample's report lines only
// once the previous sample's picture is finished (finish_previous_picture,
// once per sample and once after the last), its picture only after its
// lines.
//
//   Pipeline                  begins preparing the first samples, as the
//                             plan says, sharing their label images or not
//   take                      sample n, prepared ahead or here and now
//   retry_alone_if_short      sample n again, alone, when it may have run
//                             short of memory beside the others
//   prepare_ahead_of          begins preparing the samples after n that
//                             the room left allows
//   picture_being_saved       true while the previous picture is written
//   finish_previous_picture   waits for it; its working set then serves a
//                             later sample. The stop when it could not be
//                             written
//   start_saving              hands a sample's working set to the save
//
// Should the process end through exit or quick_exit meanwhile (a broken
// display connection, a fatal failure of the window toolkit), the picture
// being written is finished first.

#include <optional>

#include "analysis/working_set.h"
#include "app/look_ahead.h"
#include "app/names.h"
#include "app/picture_save.h"
#include "app/run_plan.h"
#include "app/stops.h"

namespace objcount {

class Pipeline {
 public:
  Pipeline(const RunPlan& plan, Labels labels);
  ~Pipeline();
  // The exit path holds its address.
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  PreparedSample take(int n);
  PreparedSample retry_alone_if_short(int n, PreparedSample&& sample);
  void prepare_ahead_of(int n);
  bool picture_being_saved() const;
  std::optional<Stop> finish_previous_picture();
  void start_saving(const SampleNames& names, WorkingSet&& ws);

 private:
  LookAheadHandle ahead_;
  std::optional<PictureBeingSaved> saving_;
};

}  // namespace objcount
