// The analyses counted, for the tests: in a file of its own, which the
// program does not link.
#include <atomic>

#include "app/sample_preparation.h"

namespace objcount {

extern std::atomic<int> analyses_begun_count;
extern std::atomic<int> analyses_finished_after_stop_count;

int analyses_begun() { return analyses_begun_count.load(); }

int analyses_finished_after_stop() {
  return analyses_finished_after_stop_count.load();
}

}  // namespace objcount
