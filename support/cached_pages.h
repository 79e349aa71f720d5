#pragma once
// The pages the system keeps in memory for a file.
//
//   cached_pages              how many pages of the open file are in memory,
//                             dirty (not yet on disk) and being written;
//                             nothing where the kernel cannot say
//   drop_if_replaced_anyway   gives back the memory of the file under a
//                             name that this run is about to replace: a
//                             regular file no other name links to (it goes
//                             with the name), whose pages in memory are
//                             all on disk already. Anything else is left
//                             as it is: a link, a pipe or a device is not
//                             opened for it, a file also under another name
//                             keeps its pages for that name's readers, and
//                             dropping dirty pages would first write out a
//                             file that is about to go. True when given
//                             back.
//
// A run replacing an earlier run's pictures would otherwise take new
// memory for its own while theirs stays cached until the run is over.

#include <cstdint>
#include <optional>

namespace objcount {

struct CachedPages {
  std::uint64_t in_memory = 0;
  std::uint64_t dirty = 0;
  std::uint64_t being_written = 0;
};

std::optional<CachedPages> cached_pages(int fd);
bool drop_if_replaced_anyway(const char* name);

}  // namespace objcount
