// The calling thread's number in its pool, for the tests: in a file of its
// own, which the program does not link.
#include "threads/pool.h"

namespace objcount {

extern thread_local int own_pool_index;

int pool_thread_index() { return own_pool_index; }

}  // namespace objcount
