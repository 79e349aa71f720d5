#pragma once
// How many samples may be prepared ahead, from the memory the machine and
// the process have left. On Linux an allocation rarely fails: past what
// there is, the kernel ends the process instead. So the look-ahead is sized
// before it starts, and the fallback to one sample at a time is left for
// what the estimate misses.
//
//   measure_memory         what is left now, as far as it is known
//   working_set_estimate   the memory one sample takes, from its file
//   look_ahead_depth       how many samples to prepare ahead (pure)

#include <cstdint>
#include <optional>
#include <string>

namespace objcount {

// Bytes left, each figure where it is known.
struct MemoryFigures {
  // MemAvailable in /proc/meminfo.
  std::optional<std::uint64_t> available;
  // The address-space limit (RLIMIT_AS) less what the process maps.
  std::optional<std::uint64_t> address_space_left;
  // The memory cgroup's limit less its usage, the tightest of its levels.
  std::optional<std::uint64_t> cgroup_left;
};

// Where the figures are read; a test points them elsewhere.
struct MemoryFiles {
  std::string meminfo = "/proc/meminfo";
  std::string process_cgroups = "/proc/self/cgroup";
  std::string cgroup_root = "/sys/fs/cgroup";
};

MemoryFigures measure_memory(const MemoryFiles& files = {});

// The images of sample Image_name, its reading buffers and the stack of
// the thread that prepares it ahead, from the picture's header where the
// file is a BMP; otherwise as if the file held its pixels uncompressed.
// 0 for a file that is not there.
std::uint64_t working_set_estimate(const char* Image_name);

// Half of the least figure known is taken as room. Up to `wanted` samples
// are prepared ahead when as many working sets, and the current one, fit
// in it; below two working sets none is, and the run goes one sample at a
// time (0). With no figure known, `wanted`.
int look_ahead_depth(const MemoryFigures& figures,
                     std::uint64_t largest_working_set, int wanted);

}  // namespace objcount
