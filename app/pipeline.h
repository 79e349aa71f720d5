#pragma once
// Everything a run has in flight, in one value with one owner: the samples
// being prepared ahead, in order, each with its result picture written
// behind under no name as soon as it is analysed. The batch commits them
// strictly in turn: a sample's report lines only once the previous
// sample's picture has its name, its picture's name only after its lines.
//
//   Pipeline                  begins preparing the first samples, as the
//                             plan says, sharing their label images or not
//   take                      sample n, prepared ahead or here and now
//   retry_alone_if_short      sample n again, alone, when it may have run
//                             short of memory beside the others
//   prepare_ahead_of          begins preparing the samples after n that
//                             the room left allows
//   make_room_if_short        after a write that found the disk full: gives
//                             back what the samples after n and the
//                             earlier pictures hold on disk, and drops
//                             n's own picture, to be written again in
//                             turn; false when there was nothing to give
//   name_picture              waits for sample n's picture to be written
//                             and gives it its name; its working set then
//                             serves a later sample; what the name held
//                             before is freed once the run is over. The
//                             stop when it could not be written or named

#include <optional>
#include <vector>

#include "app/look_ahead.h"
#include "app/run_plan.h"
#include "app/stops.h"

namespace objcount {

class Pipeline {
 public:
  Pipeline(const RunPlan& plan, Kept kept, const ObjectRule& rule);
  ~Pipeline();
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  PreparedSample take(int n);
  PreparedSample retry_alone_if_short(int n, PreparedSample&& sample);
  void prepare_ahead_of(int n);
  bool make_room_if_short(int error, PreparedSample& sample);
  std::optional<Stop> name_picture(PreparedSample& sample);

 private:
  LookAheadHandle ahead_;
  // What the names held before this run's pictures replaced them, freed
  // once the run is over (see free_replaced).
  std::vector<int> replaced_;
};

}  // namespace objcount
