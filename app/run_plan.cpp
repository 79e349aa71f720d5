/*
 * Turns file estimates, memory figures and thread limits into a RunPlan. size_run drives it: it
 * estimates every picture, loads the readers they need, measures what is left, and marks the
 * pictures too large to read. Memory then sets the first thread count and depth (plan_run), thread
 * limits can lower both (fit_threads), and the threads that remain are divided between
 * simultaneous analyses (share_threads). A figure that is not known sets no limit.
 */
#include "app/run_plan.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <string>
#include <vector>

#include "app/names.h"
#include "picture_files/library_reader.h"
#include "picture_files/own_decoders.h"

namespace objcount {

namespace {

// The answer is all processors or one, with nothing between: 8 processors need 16 stacks and 4
// working sets of address space, and anything less gives a single thread.
int threads_that_fit(const std::optional<std::uint64_t>& address_space_left,
                     std::uint64_t largest_working_set, int processors) {
  if (!address_space_left) return processors;
  const std::uint64_t needed =
      2 * (static_cast<std::uint64_t>(processors) * PARALLEL_THREAD_BYTES +
           2 * largest_working_set);
  return *address_space_left >= needed ? processors : 1;
}

int depth_that_fits(const MemoryFigures& figures,
                    std::uint64_t largest_working_set, int wanted) {
  const std::optional<std::uint64_t> left = room_for_a_picture(figures);
  // A zero largest set means no picture gave a size to plan with; returning here also keeps the
  // division below from dividing by zero.
  if (!left || largest_working_set == 0 || wanted <= 0) return wanted;
  const std::uint64_t room = *left / 2;
  // The count includes the current sample's set. With 8 GB left and sets of 1 GB, room is 4 GB, or
  // 4 sets, so at most 3 samples go ahead; with 3 GB left just one set fits and the depth is 0.
  const std::uint64_t sets = room / largest_working_set;
  if (sets < 2) return 0;
  return static_cast<int>(
      std::min(sets - 1, static_cast<std::uint64_t>(wanted)));
}

// Bytes in the unit that shows them best, to one decimal.
std::string in_units(std::uint64_t bytes) {
  const char* units[] = {"MB", "GB", "TB"};
  double value = static_cast<double>(bytes) / 1e6;
  int unit = 0;
  // Units are decimal, and the bound on `unit` keeps the index inside the array: 1,500,000,000
  // bytes become 1500, then "1.5 GB", while anything past 1000 TB stays in TB.
  for (; value >= 1000 && unit < 2; ++unit) value /= 1000;
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
  return text;
}

std::uint64_t needed_by(const SampleFileEstimate& estimate,
                        std::uint64_t more_bytes_per_pixel) {
  return estimate.working_set + estimate.pixels * more_bytes_per_pixel;
}

// Only a size a header tells is held against the memory: a file's size
// says little of its pixels.
std::vector<std::string> pictures_beyond_memory(
    const std::vector<SampleFileEstimate>& estimates,
    std::uint64_t more_bytes_per_pixel, const MemoryFigures& figures) {
  // One entry for each estimate, at the same index; an empty string means the picture is accepted,
  // as all are when no memory figure is known.
  std::vector<std::string> beyond(estimates.size());
  const std::optional<std::uint64_t> room = room_for_a_picture(figures);
  if (!room) return beyond;
  for (std::size_t n = 0; n < estimates.size(); ++n) {
    if (!estimates[n].from_header) continue;
    beyond[n] =
        why_beyond_memory(estimates[n].pixels,
                          needed_by(estimates[n], more_bytes_per_pixel), *room);
  }
  return beyond;
}

}  // namespace

std::optional<std::uint64_t> room_for_a_picture(const MemoryFigures& figures) {
  std::optional<std::uint64_t> least;
  for (const std::optional<std::uint64_t>& figure :
       {figures.available, figures.address_space_left, figures.cgroup_left}) {
    // An unknown figure is skipped, not taken as zero, which would refuse every picture whose
    // header tells its size.
    if (figure) least = least ? std::min(*least, *figure) : *figure;
  }
  return least;
}

std::string why_beyond_memory(std::uint64_t pixels, std::uint64_t needed,
                              std::uint64_t room) {
  if (needed <= room) return {};
  char megapixels[32];
  std::snprintf(megapixels, sizeof megapixels, "%.1f",
                static_cast<double>(pixels) / 1e6);
  return std::string("a picture of ") + megapixels +
         " megapixels, which would need " + in_units(needed) +
         " of memory, more than the " + in_units(room) + " left";
}

SampleFileEstimate estimate_sample(const char* Image_name) {
  SampleFileEstimate estimate = estimate_sample_file(Image_name);
  // A working set of zero has to stay zero: size_run takes it as the sign of a missing picture,
  // and adding the stack would hide that.
  if (estimate.working_set != 0) estimate.working_set += POOL_STACK_BYTES;
  return estimate;
}

RunPlan plan_run(const MemoryFigures& figures,
                 std::uint64_t largest_working_set, int processors,
                 int wanted_depth) {
  RunPlan plan;
  plan.threads = threads_that_fit(figures.address_space_left,
                                  largest_working_set, processors);
  MemoryFigures left = figures;
  // The stacks of the analysis threads come off the address space before the depth is worked out,
  // so the two do not claim the same bytes. The subtraction stops at zero, since an unsigned
  // figure would otherwise wrap to a huge one.
  if (left.address_space_left && plan.threads > 1) {
    const std::uint64_t stacks =
        static_cast<std::uint64_t>(plan.threads) * PARALLEL_THREAD_BYTES;
    *left.address_space_left -= std::min(stacks, *left.address_space_left);
  }
  plan.depth = depth_that_fits(left, largest_working_set, wanted_depth);
  return plan;
}

RunPlan fit_threads(RunPlan plan, const ThreadFigures& figures,
                    bool with_windows) {
  std::optional<std::uint64_t> left = figures.user_left;
  if (figures.cgroup_left) {
    left = left ? std::min(*left, *figures.cgroup_left) : figures.cgroup_left;
  }
  if (!left) return plan;
  // The cap makes the cast to a signed type harmless, and signed arithmetic lets room fall below
  // zero when the toolkit needs more threads than are left.
  const auto room =
      static_cast<std::int64_t>(std::min<std::uint64_t>(*left, 1U << 20)) -
      (with_windows ? WINDOW_TOOLKIT_THREADS : 0);
  while (plan.depth > 0 && room < own_threads(plan.depth)) --plan.depth;
  // The thread that runs an analysis is already counted, hence the one added below. With room for
  // 3 and a depth of 2, which needs 4, the depth drops to 1, which needs 3; none is left over and
  // the analysis gets 1 thread. The clamp needs plan.threads to be at least 1.
  const std::int64_t for_library = room - own_threads(plan.depth);
  plan.threads = static_cast<int>(
      std::clamp<std::int64_t>(for_library + 1, 1, plan.threads));
  return plan;
}

RunPlan share_threads(RunPlan plan, int wanted) {
  // No more analyses than pictures in flight, the current one included. The division rounds down:
  // 8 threads with 3 wanted at depth 2 give 3 analyses of 2 threads each.
  plan.analyses = std::max(1, std::min(wanted, plan.depth + 1));
  plan.threads = std::max(1, plan.threads / plan.analyses);
  return plan;
}

int depth_for_decoding(int processors) { return std::max(0, processors - 1); }

int analyses_at_once(int processors, bool decoding) {
  if (!decoding) return ANALYSES_AT_ONCE;
  // Rounds up to one analysis for each started group of four: 8 processors give 2, 16 give 4 and
  // 17 give 5.
  return std::max(ANALYSES_AT_ONCE, (processors + 3) / 4);
}

RunPlan size_run(const std::vector<SampleNames>& names, int wanted_depth,
                 bool with_windows, std::uint64_t more_bytes_per_pixel) {
  std::uint64_t largest = 0;
  const char* library_needed_for = nullptr;
  bool decoded = false;
  bool own_decoders_needed = false;
  bool sizes_known = true;
  int first_missing = INT_MAX;
  const int count = static_cast<int>(names.size());
  std::vector<SampleFileEstimate> estimates;
  estimates.reserve(names.size());
  for (int n = 0; n < count; ++n) {
    const SampleFileEstimate estimate =
        estimate_sample(names[static_cast<std::size_t>(n)].Image_name.c_str());
    // Missing pictures are kept as well, so that an index means the same picture in `names`,
    // `estimates` and `beyond_memory`.
    estimates.push_back(estimate);
    if (estimate.working_set == 0) first_missing = std::min(first_missing, n);
    if (estimate.through_library && library_needed_for == nullptr) {
      library_needed_for =
          names[static_cast<std::size_t>(n)].Image_name.c_str();
    }
    decoded = decoded || estimate.decoded;
    own_decoders_needed =
        own_decoders_needed || (estimate.decoded && !estimate.through_library);
    // A missing picture does not make the sizes unknown; a present one whose size is not from its
    // header does, and that rules out the deeper look-ahead for decoding.
    sizes_known =
        sizes_known && (estimate.from_header || estimate.working_set == 0);
  }
  if (library_needed_for != nullptr) load_library_reader(library_needed_for);
  if (own_decoders_needed) load_own_decoders();
  // Measured once the reader's module takes its address space.
  const MemoryFigures figures = measure_memory();
  const std::vector<std::string> beyond_memory =
      pictures_beyond_memory(estimates, more_bytes_per_pixel, figures);
  for (std::size_t n = 0; n < estimates.size(); ++n) {
    // A picture refused before it is read takes no memory.
    if (!beyond_memory[n].empty()) continue;
    // The largest picture stands for every working set in the plan, so a run of mixed sizes is
    // planned as if each were that large.
    largest = std::max(largest, needed_by(estimates[n], more_bytes_per_pixel));
  }
  const ThreadFigures threads = measure_threads();
  const int processors = processors_allowed();
  // With windows, a person looks at each picture far longer than any
  // takes to read; and a picture whose size its file does not tell may
  // take far more memory than the plan can know.
  const bool decoding = decoded && !with_windows && sizes_known;
  if (decoding) {
    wanted_depth = std::max(wanted_depth, depth_for_decoding(processors));
  }
  // The current picture is not ahead of itself, so 5 pictures allow at most 4; the inner max
  // covers an empty list.
  wanted_depth = std::min(wanted_depth, std::max(0, count - 1));
  RunPlan plan =
      fit_threads(plan_run(figures, largest, processors, wanted_depth), threads,
                  with_windows);
  // Comes after the depth is final, because the depth limits the analyses. For 5 decoded pictures
  // on 8 processors with nothing else short, the depth is 4 and 2 analyses get 4 threads each.
  plan = share_threads(plan, analyses_at_once(processors, decoding));
  plan.first_missing = first_missing;
  plan.reads_result = earlier_results_read(names);
  plan.beyond_memory = beyond_memory;
  return plan;
}

}  // namespace objcount
