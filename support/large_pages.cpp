/*
 * Advises the kernel to use huge pages for the 2 MiB-aligned middle of a picture's buffer.
 */
#include "support/large_pages.h"

#include <cstdint>

#include <sys/mman.h>

namespace objcount {

namespace {

constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{2} << 20;

}  // namespace

void prefer_large_pages(const cv::Mat& picture) {
  // Only whole large pages inside the picture's memory.
  const auto start = reinterpret_cast<std::uintptr_t>(picture.datastart);
  // The outer remainder turns a full page into 0 when the start is already aligned.
  const std::uintptr_t skip = (LARGE_PAGE - start % LARGE_PAGE) % LARGE_PAGE;
  const auto length =
      static_cast<std::uintptr_t>(picture.dataend - picture.datastart);
  // Also keeps the unsigned length - skip from wrapping below zero.
  if (length <= skip + LARGE_PAGE) return;
  const std::uintptr_t whole = (length - skip) / LARGE_PAGE * LARGE_PAGE;
  ::madvise(const_cast<uchar*>(picture.datastart) + skip, whole, MADV_HUGEPAGE);
}

}  // namespace objcount
