/*
 * Keeps a mutex-guarded pool of working sets and lends them out as shared pointers whose deleter
 * returns the images to the pool.
 */
#include "app/working_sets.h"

#include <mutex>
#include <utility>
#include <vector>

namespace objcount {

struct WorkingSets {
  std::mutex lock;
  bool keeping = true;
  std::vector<WorkingSet> kept;
};

namespace {

void give_back(WorkingSets& sets, WorkingSet& ws) {
  const std::lock_guard<std::mutex> held(sets.lock);
  if (sets.keeping) {
    // Only the images move into the pool; the emptied WorkingSet object is deleted by the lease.
    sets.kept.push_back(std::move(ws));
  } else {
    release_working_set(ws);
  }
}

}  // namespace

std::shared_ptr<WorkingSets> make_working_sets() {
  return std::make_shared<WorkingSets>();
}

WorkingSetLease lease_working_set(const std::shared_ptr<WorkingSets>& sets) {
  WorkingSet ws;
  {
    const std::lock_guard<std::mutex> held(sets->lock);
    if (!sets->kept.empty()) {
      ws = std::move(sets->kept.back());
      sets->kept.pop_back();
    }
  }
  return WorkingSetLease(new WorkingSet(std::move(ws)),
                         [sets](WorkingSet* lent) {
                           give_back(*sets, *lent);
                           delete lent;
                         });
}

void stop_keeping(WorkingSets& sets) {
  // Declared outside the locked block, so the images are freed after the lock is released and no
  // other thread waits for that.
  std::vector<WorkingSet> freed;
  {
    const std::lock_guard<std::mutex> held(sets.lock);
    sets.keeping = false;
    freed.swap(sets.kept);
  }
}

}  // namespace objcount
