#pragma once
// Samples loaded, analysed and their result pictures written behind (under
// no name yet), ahead of the one being committed, on worker threads, so
// that reading, analysing and writing the next samples overlap with
// committing (or showing) the current one, and the pictures are written
// side by side. Samples are started and taken in order; each is prepared in a
// working set taken from a small pool, and the working set comes back to the
// pool once its sample is done, so the same memory serves sample after sample.
//
// A sample that fails beside others may have failed for want of the
// memory they held. Before its failure is believed it is prepared again
// alone, with nothing else held; from then on the look-ahead prepares one
// sample at a time, each in its turn.
//
//   start_look_ahead    begins preparing samples 0 .. plan.depth, each
//                       analysed on plan.threads threads; with depth 0, one
//                       sample at a time from the start. The analyses
//                       that take turns share one label image and paint
//                       each result over its original, or each sample
//                       keeps both for its windows; every sample is
//                       analysed by one object rule
//   prepare_ahead_of    begins preparing the samples up to n + depth
//   take_prepared       sample n once analysed, its picture perhaps still
//                       being written; prepared (and written) here and now
//                       when it was not started ahead
//   retry_alone_if_short
//                       sample n, when it may have run short, prepared
//                       again alone after everything else is dropped
//   prepares_alone      true once one sample at a time is all there is
//   go_alone            drops every sample ahead (their pictures' files
//                       with them) and goes one sample at a time
//   write_here_and_now  a sample's picture written again, alone
//   give_back           a working set back to the pool, or freed when
//                       preparing alone

#include <memory>
#include <string>

#include "analysis/sample_analysis.h"
#include "analysis/working_set.h"
#include "app/names.h"
#include "app/run_plan.h"
#include "app/worker.h"
#include "support/new_file.h"

namespace objcount {

// Samples prepared beyond the current one: three working sets in all at
// most. With windows one is enough, since a person looks at each sample
// far longer than it takes to prepare the next, and the toolkit starting
// up then shares the machine with fewer threads.
constexpr int LOOK_AHEAD = 2;
constexpr int LOOK_AHEAD_WITH_WINDOWS = 1;

enum class Loading { loaded, not_loaded, not_8bit };

// A sample's result picture written whole under no name, or why not.
struct WrittenPicture {
  int error = 0;  // the system's error number; 0 once written
  NewFile file;   // none for a sample that stopped before its picture
};

// One sample read and analysed, or how far it got.
struct PreparedSample {
  SampleNames names;
  WorkingSet ws;
  Loading loading = Loading::not_loaded;
  SampleResult result;
  // Not empty when the library failed or memory ran out.
  std::string failure;
  // Its result picture, from ws.Result_image: the working set stays as it
  // is until the picture is finished (finish_work).
  WorkInFlight<WrittenPicture> picture;
};

// The samples in preparation, the pool of working sets and the analyses'
// turns, kept in look_ahead.cpp.
struct LookAhead;
struct EndLookAhead {
  // Waits for the samples still being prepared, then frees everything.
  void operator()(LookAhead* ahead) const;
};
using LookAheadHandle = std::unique_ptr<LookAhead, EndLookAhead>;

// What a sample keeps of its analysis besides its result picture.
enum class Kept {
  // Nothing: the label image is handed on to the next analysis, and the
  // result picture is painted over the original, which nothing reads once
  // the threshold has.
  nothing,
  // The original and its own label image, for its windows.
  for_windows,
};

LookAheadHandle start_look_ahead(const RunPlan& plan, Kept kept,
                                 const ObjectRule& rule);
void prepare_ahead_of(LookAhead& ahead, int n);
PreparedSample take_prepared(LookAhead& ahead, int n);
PreparedSample retry_alone_if_short(LookAhead& ahead, int n,
                                    PreparedSample&& sample);
bool prepares_alone(const LookAhead& ahead);
void go_alone(LookAhead& ahead);
WrittenPicture write_here_and_now(const PreparedSample& sample);
void give_back(LookAhead& ahead, WorkingSet&& ws);

}  // namespace objcount
