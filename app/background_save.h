#pragma once
// A sample's result picture is written on a worker thread after its key
// press, while its windows close and the next sample's come up (without
// windows, while the next sample is taken). The next sample waits for it
// before it writes anything, so files are still written strictly in turn.
//
//   start_saving   begins writing the working set's result picture
//   saving_pending true from then until finish_saving
//   finish_saving  waits for the picture being written, if any; says
//                  whether it was written and hands its working set back

#include "analysis/working_set.h"
#include "app/names.h"

namespace objcount {

struct SavedPicture {
  bool pending = false;  // false: there was nothing being written
  bool saved = false;
  SampleNames names;
  WorkingSet ws;
};

void start_saving(const SampleNames& names, WorkingSet&& ws);
bool saving_pending();
SavedPicture finish_saving();

}  // namespace objcount
