#pragma once
// How a run is sized: how many threads analyse a sample and how many
// samples may be prepared ahead, from the processors the process may run
// on and the memory the machine and the process have left. On Linux an
// allocation rarely fails: past what there is, the kernel ends the process
// instead. So the look-ahead is sized before it starts, and the fallback to one
// sample at a time is left for what the estimate misses.
//
//   processors_allowed     the processors the process may run on
//                          (taskset, a container's set), not the machine's
//   measure_memory         what is left now, as far as it is known
//   estimate_sample_file   the memory one sample takes, from its file
//   plan_run               how many threads analyse a sample and how many
//                          samples are prepared ahead (pure)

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

int processors_allowed();

MemoryFigures measure_memory(const MemoryFiles& files = {});

// What the run needs to know of a sample's file before it starts, from one
// look at its header.
struct SampleFileEstimate {
  // The images, the reading buffers and the stack of the thread that
  // prepares it ahead, from the picture's header where the file is a BMP;
  // otherwise as if the file held its pixels uncompressed. 0 for a file
  // that is not there.
  std::uint64_t working_set = 0;
  // The file is there and will be read through the codec library, as far
  // as its header tells.
  bool through_library = false;
};

SampleFileEstimate estimate_sample_file(const char* Image_name);

// Each thread of the library's parallel loop maps a stack of about this
// size, which counts against an address-space limit. The library ends the
// process when it cannot start one, so it gets threads only where their
// stacks fit with room to spare.
constexpr std::uint64_t PARALLEL_THREAD_BYTES = std::uint64_t{5} << 20;

struct RunPlan {
  int threads = 1;  // analysing each sample
  int depth = 0;    // samples prepared ahead; 0: one at a time
};

// All `processors` analyse a sample unless an address-space limit leaves
// less than twice their stacks and two working sets; then one does. With
// no more processors than samples in flight at once (the current one and
// those ahead), samples side by side keep them busy, and each is analysed
// on one.
// Half of the least figure known (the address space less those stacks) is
// taken as room. Up to `wanted_depth` samples are prepared ahead when as
// many working sets, and the current one, fit in it; below two working
// sets none is, and the run goes one sample at a time. With no figure
// known, `wanted_depth`.
RunPlan plan_run(const MemoryFigures& figures,
                 std::uint64_t largest_working_set, int processors,
                 int wanted_depth);

}  // namespace objcount
