#pragma once
// A sample's result picture written on a worker thread, after its key
// press, while its windows close and the next sample's come up (without
// windows, while the next sample is taken). The picture being saved owns
// its sample's working set until the save is finished, which hands it
// back with the outcome.
//
//   start_saving    begins writing ws.Result_image as names.Result_name,
//                   on a worker, or here and now
//   finish_saving   waits for the picture; whether it was written, and the
//                   working set

#include "analysis/working_set.h"
#include "app/names.h"
#include "app/worker.h"

namespace objcount {

struct SavedPicture {
  int error = 0;  // the system's error number; 0 once saved
  WorkingSet ws;
};

struct PictureBeingSaved {
  SampleNames names;
  WorkInFlight<SavedPicture> save;
};

enum class SaveWhere {
  on_worker,
  // Written before this returns, and the working set let go then: the
  // saved picture hands back an empty one.
  here_and_now,
};

// With no thread to be had, a picture meant for a worker is written here
// and now, its working set kept for finish_saving.
void start_saving(PictureBeingSaved& picture, const SampleNames& names,
                  WorkingSet&& ws, SaveWhere where);
SavedPicture finish_saving(PictureBeingSaved& picture);

}  // namespace objcount
