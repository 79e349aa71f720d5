#pragma once
// Everything a run has in flight, in one value with one owner: the run's
// pool of threads, the samples being prepared ahead of the one being
// committed, in order, each with its result picture written under no name
// as soon as it is analysed, the working sets they are lent, the analysis
// order, and what the names held before the run replaced them. The batch
// commits samples strictly in turn and talks to nothing else.
//
//   Pipeline          makes the pool and begins preparing the first samples,
//                     as the plan says
//   take              sample n, prepared ahead or here and now, and then
//                     the samples after it that the plan allows. A sample
//                     that failed beside others, perhaps for want of the
//                     memory they held, is prepared again with nothing
//                     else in flight, and from then on the run goes one
//                     sample at a time (unless it fails alone too, and
//                     the run leaves it out)
//   free_disk_space   after a write that failed with `error`, when that
//                     means a full disk: drops what the samples after the
//                     one being committed and the earlier pictures hold on
//                     disk, and that sample's own picture, to be written
//                     again; false for another error, or when there was
//                     nothing to drop
//   name_picture      sample n's picture, once written, under its name;
//                     0, or the system's error number
//
// When it is dropped, every sample not taken is cancelled: one not yet
// begun is not read; one being read is not analysed; one being analysed
// has no picture written; a picture being written is finished under no
// name and discarded. Then the pool's threads are joined and the earlier
// pictures let go of.

#include <deque>
#include <future>
#include <memory>
#include <vector>

#include "app/analysis_order.h"
#include "app/run_plan.h"
#include "app/sample_preparation.h"
#include "app/working_sets.h"
#include "support/replaced_files.h"
#include "threads/library_loops.h"
#include "threads/pool.h"

namespace objcount {

// Samples prepared beyond the current one: three working sets in all at
// most where the pictures are read quickly (BMPs); where they are decoded,
// and their headers tell their sizes, up to one for each processor beside
// the current one (depth_for_decoding, run_plan.h), as the memory left
// allows. With windows one is enough, since a person looks at each sample
// far longer than it takes to prepare the next, and the toolkit starting
// up then shares the machine with fewer threads.
constexpr int LOOK_AHEAD = 2;
constexpr int LOOK_AHEAD_WITH_WINDOWS = 1;

struct SampleAhead {
  int n = 0;
  std::future<PreparedSample> prepared;
};

// Every sample not taken is cancelled when it goes (see above).
struct CancelUntaken {
  AnalysisOrder& order;
  const int& taken;
  ~CancelUntaken() { cancel_from(order, taken + 1); }
};

// What the names held before the run replaced them, let go of as the run
// ends.
struct EarlierFiles {
  ReplacedFiles files;
  EarlierFiles() = default;
  EarlierFiles(const EarlierFiles&) = delete;
  EarlierFiles& operator=(const EarlierFiles&) = delete;
  ~EarlierFiles();
};

// Its members undo themselves in the reverse of their order, a
// constructor that throws included: the untaken samples are cancelled,
// the library's loops leave the pool, the pool runs what is queued (which
// finds itself cancelled) and joins its threads, and only then are the
// samples ahead, the working sets and the earlier files let go of.
struct Pipeline {
  Pipeline(const RunPlan& plan, const Preparation& preparation,
           std::vector<SampleNames> pictures);
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  Preparation how;
  std::vector<SampleNames> names;  // of every picture, in order
  int depth = 0;
  // Nothing after it is prepared ahead: the first picture whose file was
  // not there as the run started.
  int first_missing = 0;
  // For each picture, the earlier picture whose result picture it is (by
  // its name, or as the same file), or -1: it is read only once that
  // picture is named, never ahead.
  std::vector<int> reads_result;
  int named = -1;  // the last sample whose picture has its name
  bool one_at_a_time = false;
  int next = 0;    // the first sample neither started nor taken
  int taken = -1;  // the sample being committed
  AnalysisOrder order;
  std::shared_ptr<WorkingSets> working_sets;
  EarlierFiles replaced;
  std::deque<SampleAhead> ahead;  // in sample order
  PoolHandle pool;
  LibraryLoopsInPool loops;
  CancelUntaken cancel{order, taken};
};
PreparedSample take(Pipeline& pipeline, int n);
bool free_disk_space(Pipeline& pipeline, PreparedSample& sample, int error);
int name_picture(Pipeline& pipeline, PreparedSample& sample);

}  // namespace objcount
