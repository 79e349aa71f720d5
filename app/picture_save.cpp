/*
 * Hands a sample's working set to a job that writes its result picture, and gets the set back with
 * the error number once the job is waited for.
 */
#include "app/picture_save.h"

#include <utility>

#include "app/ending_signals.h"
#include "picture_files/result_picture.h"

namespace objcount {

void start_saving(PictureBeingSaved& picture, const SampleNames& names,
                  WorkingSet&& ws, SaveWhere where) {
  picture.names = names;
  const bool let_go = where == SaveWhere::here_and_now;
  // The job holds its own copy of the names and owns the working set, so it borrows nothing from
  // the caller while it runs.
  start_work(
      picture.save,
      [names, ws = std::move(ws), let_go]() mutable {
        int error = 0;
        {
          // A signal that would end the run lets the picture be finished
          // first.
          const UninterruptedWrite whole_picture;
          error = save_result_image(names.Result_name, ws.Result_image);
        }
        // Only after the write, which reads ws.Result_image.
        if (let_go) release_working_set(ws);
        return SavedPicture{error, std::move(ws)};
      },
      let_go ? WorkPlace::here_and_now : WorkPlace::worker_or_here);
}

SavedPicture finish_saving(PictureBeingSaved& picture) {
  return finish_work(picture.save);
}

}  // namespace objcount
