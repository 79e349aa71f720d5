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
//   name_picture              waits for sample n's picture to be written
//                             and gives it its name; its working set then
//                             serves a later sample, and the picture the
//                             name held before is freed meanwhile. The
//                             stop when it could not be written or named

#include <optional>

#include "app/look_ahead.h"
#include "app/run_plan.h"
#include "app/stops.h"
#include "app/worker.h"

namespace objcount {

class Pipeline {
 public:
  Pipeline(const RunPlan& plan, Labels labels);

  PreparedSample take(int n);
  PreparedSample retry_alone_if_short(int n, PreparedSample&& sample);
  void prepare_ahead_of(int n);
  std::optional<Stop> name_picture(PreparedSample& sample);

 private:
  void free_replaced(int replaced);

  LookAheadHandle ahead_;
  // An earlier run's picture that a name held, freed on a worker, out of
  // the way of the next sample.
  WorkInFlight<int> freeing_;
};

}  // namespace objcount
