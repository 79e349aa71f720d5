#include "app/run_plan.h"

#include <algorithm>

#include <opencv2/core.hpp>

#include "app/names.h"
#include "app/worker.h"
#include "picture_files/library_reader.h"

namespace objcount {

namespace {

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
  std::optional<std::uint64_t> least;
  for (const std::optional<std::uint64_t>& figure :
       {figures.available, figures.address_space_left, figures.cgroup_left}) {
    if (figure) least = least ? std::min(*least, *figure) : *figure;
  }
  if (!least || largest_working_set == 0 || wanted <= 0) return wanted;
  const std::uint64_t room = *least / 2;
  const std::uint64_t sets = room / largest_working_set;
  if (sets < 2) return 0;
  return static_cast<int>(
      std::min(sets - 1, static_cast<std::uint64_t>(wanted)));
}

}  // namespace

SampleFileEstimate estimate_sample(const char* Image_name) {
  SampleFileEstimate estimate = estimate_sample_file(Image_name);
  if (estimate.working_set != 0) estimate.working_set += WORKER_STACK_BYTES;
  return estimate;
}

RunPlan plan_run(const MemoryFigures& figures,
                 std::uint64_t largest_working_set, int processors,
                 int wanted_depth) {
  RunPlan plan;
  plan.threads = processors <= wanted_depth + 1
                     ? 1
                     : threads_that_fit(figures.address_space_left,
                                        largest_working_set, processors);
  MemoryFigures left = figures;
  if (left.address_space_left && plan.threads > 1) {
    const std::uint64_t stacks =
        static_cast<std::uint64_t>(plan.threads) * PARALLEL_THREAD_BYTES;
    *left.address_space_left -= std::min(stacks, *left.address_space_left);
  }
  plan.depth = depth_that_fits(left, largest_working_set, wanted_depth);
  return plan;
}

RunPlan size_run(int wanted_depth) {
  std::uint64_t largest = 0;
  bool library_needed = false;
  for (int n = 0; n < SAMPLE_COUNT; ++n) {
    const SampleFileEstimate estimate =
        estimate_sample(names_of_sample(n).Image_name);
    largest = std::max(largest, estimate.working_set);
    library_needed = library_needed || estimate.through_library;
  }
  if (library_needed) load_library_reader();
  const MemoryFigures figures = measure_memory();
  const int processors = processors_allowed();
  const RunPlan plan = plan_run(figures, largest, processors, wanted_depth);
  // The library's loops have a thread for each processor allowed. Where an
  // address-space limit leaves no room for their stacks they get fewer, so
  // that the library's other loops start none either; setting the count
  // costs a little, so it is left alone elsewhere.
  if (figures.address_space_left && plan.threads < processors) {
    cv::setNumThreads(plan.threads);
  }
  return plan;
}

}  // namespace objcount
