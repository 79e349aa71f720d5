#pragma once
// Everything a run has in flight, in one value: the samples being
// prepared ahead, in order, and at most one result picture being saved.
// Files are written strictly in turn: a sample's report lines only once
// the previous sample's picture is finished (finish_previous_picture, once
// per sample and once after the last), its picture only after its lines.
//
//   start_pipeline            begins preparing the first samples
//   picture_being_saved       true while the previous picture is written
//   finish_previous_picture   waits for it; its working set then serves a
//                             later sample. The stop when it could not be
//                             written
//   start_saving_result       hands a sample's working set to the save

#include <optional>

#include "analysis/working_set.h"
#include "app/look_ahead.h"
#include "app/names.h"
#include "app/picture_save.h"
#include "app/stops.h"

namespace objcount {

struct Pipeline {
  Pipeline();
  ~Pipeline();
  // The exit path holds its address.
  Pipeline(const Pipeline&) = delete;
  Pipeline& operator=(const Pipeline&) = delete;

  LookAhead ahead;
  std::optional<PictureBeingSaved> saving;
};

void start_pipeline(Pipeline& pipeline, int depth, int threads);
bool picture_being_saved(const Pipeline& pipeline);
std::optional<Stop> finish_previous_picture(Pipeline& pipeline);
void start_saving_result(Pipeline& pipeline, const SampleNames& names,
                         WorkingSet&& ws);

}  // namespace objcount
