#pragma once
// What the system grants the process: the processors it may run on and the
// memory left to it, as the kernel, the process's limits and its cgroup
// tell them now. Every figure is read from files a test can point
// elsewhere.
//
//   processors_allowed   the processors the process may run on (taskset, a
//                        container's set), not the machine's
//   measure_memory       what is left now, as far as it is known
//   measure_threads      how many more threads the process may start now,
//                        as far as it is known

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

// Threads (and processes) the process may still start, each figure where
// it is known.
struct ThreadFigures {
  // The user's process limit (RLIMIT_NPROC), which counts every thread of
  // every process of the user's, less those there are now. None for root,
  // whom the limit does not bind.
  std::optional<std::uint64_t> user_left;
  // The pids cgroup's pids.max less pids.current, the tightest of its
  // levels.
  std::optional<std::uint64_t> cgroup_left;
};

// Where the figures are read; a test points them elsewhere.
struct MemoryFiles {
  std::string meminfo = "/proc/meminfo";
  std::string process_cgroups = "/proc/self/cgroup";
  std::string cgroup_root = "/sys/fs/cgroup";
  // VmSize, what the process maps now.
  std::string process_status = "/proc/self/status";
  // Every process's status, for the threads of the user's.
  std::string processes = "/proc";
};

int processors_allowed();

MemoryFigures measure_memory(const MemoryFiles& files = {});

ThreadFigures measure_threads(const MemoryFiles& files = {});

}  // namespace objcount
