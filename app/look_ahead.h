#pragma once
// Samples loaded and analysed ahead of the one being written, on worker
// threads, so that reading and analysing the next samples overlaps with
// writing (or showing) the current one. At most LOOK_AHEAD samples are
// prepared beyond the current one, each in a working set of its own taken
// from a small pool and handed back when its sample is done, so the same
// memory serves sample after sample.
//
//   start_ahead   begins preparing sample n on a worker
//   take          the prepared sample n, in turn; prepared now when it was
//                 not started ahead
//   may_have_run_short
//                 true when a sample prepared beside others may have failed
//                 for want of memory they held
//   go_alone      drops everything prepared ahead; from then on each
//                 sample is prepared in its turn, with nothing else held
//   give_back     returns a sample's working set to the pool
//   stop_ahead    waits for and drops everything still being prepared

#include <string>
#include <vector>

#include "analysis/sample_analysis.h"
#include "analysis/working_set.h"
#include "app/batch.h"
#include "app/names.h"
#include "app/worker.h"

namespace objcount {

// Samples prepared beyond the current one: three working sets in all at
// most. With windows one is enough, since a person looks at each sample
// far longer than it takes to prepare the next, and the toolkit starting
// up then shares the machine with fewer threads.
constexpr int LOOK_AHEAD = 2;
constexpr int LOOK_AHEAD_WITH_WINDOWS = 1;

enum class Loading { loaded, not_loaded, not_8bit };

// One sample read and analysed, or how far it got.
struct PreparedSample {
  SampleNames names;
  WorkingSet ws;
  Loading loading = Loading::not_loaded;
  SampleResult result;
  // Not empty when the library failed or memory ran out.
  std::string failure;
};

// A sample being prepared on a worker: it takes `ws` and leaves the
// outcome in `prepared`.
struct PendingSample {
  Worker worker;
  int n = 0;
  WorkingSet ws;
  PreparedSample prepared;
};

// Workers hold pointers into it: it stays where it was made.
struct LookAhead {
  LookAhead() = default;
  LookAhead(const LookAhead&) = delete;
  LookAhead& operator=(const LookAhead&) = delete;
  ~LookAhead();

  PendingSample pending[SAMPLE_COUNT];
  std::vector<WorkingSet> pool;
  // Set once a sample could not be prepared beside others: from then on one
  // sample at a time.
  bool alone = false;
};

void start_ahead(LookAhead& ahead, int n);
PreparedSample take(LookAhead& ahead, int n);
bool may_have_run_short(const PreparedSample& prepared);
void go_alone(LookAhead& ahead);
void give_back(LookAhead& ahead, WorkingSet&& ws);
void stop_ahead(LookAhead& ahead);

}  // namespace objcount
