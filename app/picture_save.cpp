#include "app/picture_save.h"

#include <functional>
#include <memory>
#include <utility>

#include "app/ending_signals.h"
#include "report/result_picture.h"

namespace objcount {

namespace {

// A signal that would end the run lets the picture be finished first.
bool save_whole(const SampleNames& names, const WorkingSet& ws) {
  const UninterruptedWrite whole_picture;
  return save_result_image(names.Result_name, ws.Result_image);
}

}  // namespace

PictureBeingSaved start_saving(const SampleNames& names, WorkingSet&& ws,
                               SaveWhere where) {
  auto promise = std::make_shared<std::promise<SavedPicture>>();
  PictureBeingSaved picture{names, promise->get_future(), {}};
  if (where == SaveWhere::here_and_now) {
    const bool saved = save_whole(names, ws);
    release_working_set(ws);
    promise->set_value({saved, {}});
    return picture;
  }
  std::function<void()> work = [promise, names, ws = std::move(ws)]() mutable {
    const bool saved = save_whole(names, ws);
    promise->set_value({saved, std::move(ws)});
  };
  if (!picture.worker.start(work)) work();
  return picture;
}

SavedPicture finish_saving(PictureBeingSaved& picture) {
  SavedPicture saved = picture.outcome.get();
  picture.worker.join();
  return saved;
}

}  // namespace objcount
