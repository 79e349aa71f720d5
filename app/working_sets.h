#pragma once
// Working sets lent to samples and given back when the last holder lets go
// of one, so that the same memory serves sample after sample. A sample's
// working set is written while it is prepared, then only read: by the
// batch, which commits and shows the sample, and by the task that writes
// its result picture, which is why the lease is shared.
//
//   make_working_sets     a pool that keeps what is given back
//   lease_working_set     one kept, or a new one
//   stop_keeping          frees the sets kept, and from now on each one as
//                         it is given back: for a run gone one sample at a
//                         time, which must find that memory free

#include <memory>

#include "analysis/common/working_set.h"

namespace objcount {

struct WorkingSets;
using WorkingSetLease = std::shared_ptr<WorkingSet>;
using SharedWorkingSet = std::shared_ptr<const WorkingSet>;

std::shared_ptr<WorkingSets> make_working_sets();
WorkingSetLease lease_working_set(const std::shared_ptr<WorkingSets>& sets);
void stop_keeping(WorkingSets& sets);

}  // namespace objcount
