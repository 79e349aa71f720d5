#pragma once
// How a run is sized: how many threads analyse a sample and how many
// samples may be prepared ahead, from the processors the process may run
// on and the memory the machine and the process have left. On Linux an
// allocation rarely fails: past what there is, the kernel ends the process
// instead. So the look-ahead is sized before it starts, and the fallback to
// one sample at a time is left for what the estimate misses.
//
//   estimate_sample   the memory one sample takes while it is prepared
//                     ahead, from its file
//   plan_run          how many threads analyse a sample and how many
//                     samples are prepared ahead (pure)
//   fit_threads       the plan within the threads the process may still
//                     start (pure)
//   size_run          the plan for this run's samples and this machine

#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/names.h"
#include "picture_files/sample_file.h"
#include "support/system_resources.h"
#include "threads/pool.h"

namespace objcount {

// The sample file's estimate, with the stack of the pool thread that
// prepares it ahead added to its working set.
SampleFileEstimate estimate_sample(const char* Image_name);

// Each thread that takes part in the library's parallel loops maps a
// stack of this size, which counts against an address-space limit: the
// analysis gets threads only where their stacks fit with room to spare.
constexpr std::uint64_t PARALLEL_THREAD_BYTES = POOL_STACK_BYTES;

struct RunPlan {
  int threads = 1;   // analysing each picture
  int depth = 0;     // pictures prepared ahead; 0: one at a time
  int analyses = 1;  // pictures analysed at once
  // The first picture whose file was not there when the run was sized:
  // nothing after it is prepared ahead, since the run is likely to stop
  // there.
  int first_missing = INT_MAX;
  // For each picture, the earlier picture whose result picture it is, or
  // -1 (earlier_results_read).
  std::vector<int> reads_result;
  // For each picture, why it is refused before it is read: a size, from its
  // header, that needs more memory than the run can give one picture;
  // empty for a picture that fits.
  std::vector<std::string> beyond_memory;
};

// The memory the run can give one picture, alone: the least figure known;
// none where no figure is.
std::optional<std::uint64_t> room_for_a_picture(const MemoryFigures& figures);

// Why a picture of `pixels` that needs `needed` bytes cannot have them in
// `room`; empty where it fits (pure).
std::string why_beyond_memory(std::uint64_t pixels, std::uint64_t needed,
                              std::uint64_t room);

// All `processors` analyse a sample unless an address-space limit leaves
// less than twice their stacks and two working sets; then one does
// (share_threads then shares them out between the samples analysed side
// by side).
// Half of the least figure known (the address space less those stacks) is
// taken as room. Up to `wanted_depth` samples are prepared ahead when as
// many working sets, and the current one, fit in it; below two working
// sets none is, and the run goes one sample at a time. With no figure
// known, `wanted_depth`.
RunPlan plan_run(const MemoryFigures& figures,
                 std::uint64_t largest_working_set, int processors,
                 int wanted_depth);

// The threads the run's samples may have at once besides the main one,
// with `depth` samples prepared ahead: one for each of those, one for the
// picture of the sample being committed, still being written, and the
// process that frees the earlier pictures, which the same limits count.
// With none ahead, samples are prepared on the main thread.
constexpr int own_threads(int depth) { return depth == 0 ? 0 : depth + 2; }

// The windows' own threads (the toolkit's, and the pool's one for scaling a
// pair), with some to spare.
constexpr int WINDOW_TOOLKIT_THREADS = 4;

// A thread the pool cannot make is one thread fewer, but a process limit
// that other programs share should not be taken to its last thread: the
// analysis gets only the threads left once the samples' and the toolkit's
// (`with_windows`) are counted; where too few are left even for one
// thread of its own beside the samples ahead, fewer samples are prepared
// ahead, down to one sample at a time on one thread. With no figure known,
// the plan as it is.
RunPlan fit_threads(RunPlan plan, const ThreadFigures& figures,
                    bool with_windows);

// Pictures are analysed side by side, each with its share of the
// threads: a single picture's strips do not keep every processor of a
// large machine busy. Two at once where the pictures are read quickly
// (BMPs), since each analysis needs a label image of its own; where they
// are decoded (JPEG, PNG and the rest), as many pictures are in flight as
// there are processors, and one analysis for every four processors keeps
// the decoders fed (pure).
constexpr int ANALYSES_AT_ONCE = 2;
int analyses_at_once(int processors, bool decoding);

// The analysis threads shared out between up to `wanted` analyses at
// once, never more than the pictures in flight: each has at least one
// (pure).
RunPlan share_threads(RunPlan plan, int wanted);

// A picture that is decoded takes one thread for far longer than its
// analysis takes all of them: several are read at once, one for each
// processor, so that a run over many keeps every processor busy.
int depth_for_decoding(int processors);

// The plan for the pictures as they are now, at most `wanted_depth`
// pictures ahead (more where they are decoded and their headers tell
// their sizes), the window toolkit's threads counted when `with_windows`.
// The codec library's reader and the program's own decoders are loaded
// first when a picture needs them, so that the address space they take is
// counted. The analysis may take `more_bytes_per_pixel` beyond a working
// set.
RunPlan size_run(const std::vector<SampleNames>& names, int wanted_depth,
                 bool with_windows, std::uint64_t more_bytes_per_pixel = 0);

}  // namespace objcount
