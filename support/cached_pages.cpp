#include "support/cached_pages.h"

#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace objcount {

namespace {

// The kernel's cachestat(2), from Linux 6.5, which the C library does not
// wrap yet; its number is the same on every architecture that shares the
// common system call table.
#if defined(SYS_cachestat)
constexpr long CACHESTAT = SYS_cachestat;
#elif defined(__alpha__) || defined(__mips__) || defined(__ia64__)
constexpr long CACHESTAT = -1;
#else
constexpr long CACHESTAT = 451;
#endif

struct CachestatRange {
  std::uint64_t offset;
  std::uint64_t length;  // 0: to the end of the file
};

struct Cachestat {
  std::uint64_t cache;
  std::uint64_t dirty;
  std::uint64_t writeback;
  std::uint64_t evicted;
  std::uint64_t recently_evicted;
};

// The file the O_PATH descriptor stands for, opened for reading: the very
// file that was looked at, whatever the name points to by now.
int reopen_for_reading(int path_fd) {
  const std::string self = "/proc/self/fd/" + std::to_string(path_fd);
  return ::open(self.c_str(), O_RDONLY | O_CLOEXEC);
}

bool only_this_name(int path_fd) {
  struct stat file {};
  return ::fstat(path_fd, &file) == 0 && S_ISREG(file.st_mode) &&
         file.st_nlink == 1;
}

}  // namespace

std::optional<CachedPages> cached_pages(int fd) {
  if (CACHESTAT < 0) return std::nullopt;
  CachestatRange whole{0, 0};
  Cachestat stat{};
  if (::syscall(CACHESTAT, fd, &whole, &stat, 0) != 0) return std::nullopt;
  return CachedPages{stat.cache, stat.dirty, stat.writeback};
}

bool drop_if_replaced_anyway(const char* name) {
  const int path_fd = ::open(name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (path_fd < 0) return false;
  const int fd = only_this_name(path_fd) ? reopen_for_reading(path_fd) : -1;
  ::close(path_fd);
  if (fd < 0) return false;
  const std::optional<CachedPages> pages = cached_pages(fd);
  const bool clean = pages && pages->in_memory > 0 && pages->dirty == 0 &&
                     pages->being_written == 0;
  const bool dropped =
      clean && ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) == 0;
  ::close(fd);
  return dropped;
}

}  // namespace objcount
