/*
 * Asks the kernel to back a picture's memory with huge pages, a hint whose result is ignored.
 */
#include "analysis/large_pages.h"

#include <cstdint>

#include <sys/mman.h>

namespace objcount {

namespace {

constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{2} << 20;

}  // namespace

void prefer_large_pages(const cv::Mat& picture) {
  const auto start = reinterpret_cast<std::uintptr_t>(picture.datastart);
  const auto end = reinterpret_cast<std::uintptr_t>(picture.dataend);
  // Only whole large pages inside the picture's memory.
  const std::uintptr_t first = (start + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
  const std::uintptr_t last = end & ~(LARGE_PAGE - 1);
  // Without a whole large page inside, `last` may fall below `first` and the unsigned length would
  // wrap.
  if (last <= first) return;
  ::madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

}  // namespace objcount
