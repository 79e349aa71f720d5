#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgcodecs.hpp>
#include <sys/stat.h>

#include "app/run_plan.h"
#include "picture_files/bmp_reader.h"

namespace objcount {
namespace {

constexpr std::uint64_t MB = std::uint64_t{1} << 20;

struct DepthCase {
  const char* what;
  MemoryFigures figures;
  std::uint64_t working_set;
  int wanted;
  int depth;
};

// The look-ahead on one processor, where no stacks of the library's
// threads are counted.
int look_ahead_depth(const MemoryFigures& figures, std::uint64_t working_set,
                     int wanted) {
  return plan_run(figures, working_set, 1, wanted).depth;
}

TEST(RunPlan, PreparesAheadOnlyWhatHalfTheLeastFigureHolds) {
  const std::uint64_t ws = 344 * MB;  // a 48-MP sample
  const DepthCase cases[] = {
      {"nothing known", {}, ws, 2, 2},
      {"plenty available", {100000 * MB, {}, {}}, ws, 2, 2},
      {"plenty, with windows", {100000 * MB, {}, {}}, ws, 1, 1},
      {"room for one", {1000 * MB, {}, {}}, ws, 2, 0},
      {"just under two", {4 * ws - 2, {}, {}}, ws, 2, 0},
      {"just two", {4 * ws, {}, {}}, ws, 2, 1},
      {"three", {6 * ws, {}, {}}, ws, 2, 2},
      {"three, with windows", {6 * ws, {}, {}}, ws, 1, 1},
      {"address space tighter", {100000 * MB, 1500 * MB, {}}, ws, 2, 1},
      {"cgroup tightest", {100000 * MB, 3000 * MB, 1000 * MB}, ws, 2, 0},
      {"nothing left", {0, {}, {}}, ws, 2, 0},
      {"no samples there", {1000 * MB, {}, {}}, 0, 2, 2},
  };
  for (const DepthCase& c : cases) {
    EXPECT_EQ(look_ahead_depth(c.figures, c.working_set, c.wanted), c.depth)
        << c.what;
  }
}

struct ThreadsCase {
  const char* what;
  std::optional<std::uint64_t> address_space_left;
  int processors;
  int threads;
  int depth;
};

// The library's threads only where their stacks fit twice over with two
// working sets; the look-ahead then has what they leave.
TEST(RunPlan, TheAnalysisGetsThreadsOnlyWhereTheirStacksFit) {
  const std::uint64_t ws = 42 * MB;  // a 6-MP sample
  const std::uint64_t stacks16 = 16 * PARALLEL_THREAD_BYTES;
  const ThreadsCase cases[] = {
      {"no limit", {}, 16, 16, 2},
      {"one processor", 100 * MB, 1, 1, 0},
      {"three processors", {}, 3, 3, 2},
      {"four processors", {}, 4, 4, 2},
      {"plenty", 100000 * MB, 16, 16, 2},
      {"just enough", 2 * (stacks16 + 2 * ws), 16, 16, 2},
      {"just short", 2 * (stacks16 + 2 * ws) - 1, 16, 1, 2},
      {"tight", 100 * MB, 16, 1, 0},
  };
  for (const ThreadsCase& c : cases) {
    const RunPlan plan =
        plan_run({{}, c.address_space_left, {}}, ws, c.processors, 2);
    EXPECT_EQ(plan.threads, c.threads) << c.what;
    EXPECT_EQ(plan.depth, c.depth) << c.what;
  }
}

struct ThreadLimitCase {
  const char* what;
  ThreadFigures figures;
  bool with_windows;
  int threads;
  int depth;
};

// Under a process limit the library's loop gets only the threads the
// run's own and the toolkit's leave, and too few for the samples ahead
// means fewer ahead, down to one at a time (on the main thread, with the
// library's threads), and then on one thread.
TEST(RunPlan, AProcessLimitLeavesTheLibraryOnlyTheThreadsLeft) {
  RunPlan wanted;
  wanted.threads = 16;
  wanted.depth = 2;
  const ThreadLimitCase cases[] = {
      {"no limit", {}, false, 16, 2},
      {"plenty", {1000, {}}, true, 16, 2},
      {"the user's limit", {12, {}}, false, 9, 2},
      {"the cgroup's, tighter", {100, 6}, false, 3, 2},
      {"with windows", {12, {}}, true, 5, 2},
      {"too few for two ahead", {3, {}}, false, 1, 1},
      {"none for one ahead: the samples in turn", {2, {}}, false, 3, 0},
      {"none at all", {0, 0}, true, 1, 0},
  };
  for (const ThreadLimitCase& c : cases) {
    const RunPlan plan = fit_threads(wanted, c.figures, c.with_windows);
    EXPECT_EQ(plan.threads, c.threads) << c.what;
    EXPECT_EQ(plan.depth, c.depth) << c.what;
  }
}

// The threads shared out between the analyses at once: never more
// analyses than pictures in flight, and at least one thread each.
TEST(RunPlan, TheThreadsAreSharedBetweenTheAnalysesAtOnce) {
  struct ShareCase {
    int threads, depth, wanted;
    int analyses, each;
  };
  const ShareCase cases[] = {
      {15, 2, 2, 2, 7},   // four samples on fifteen processors
      {2, 2, 2, 2, 1},    // two processors: one pass each, side by side
      {1, 2, 2, 2, 1},    // one: still at least one thread each
      {15, 0, 2, 1, 15},  // one at a time: every thread for it
      {15, 1, 4, 2, 7},   // no more analyses than pictures in flight
      {16, 14, 4, 4, 4},
  };
  for (const ShareCase& c : cases) {
    RunPlan plan;
    plan.threads = c.threads;
    plan.depth = c.depth;
    const RunPlan shared = share_threads(plan, c.wanted);
    EXPECT_EQ(shared.analyses, c.analyses) << c.threads << " " << c.depth;
    EXPECT_EQ(shared.threads, c.each) << c.threads << " " << c.depth;
    EXPECT_EQ(shared.depth, c.depth);
  }
}

TEST(RunPlan, MoreAnalysesAtOnceWhereTheLibraryDecodesThePictures) {
  EXPECT_EQ(analyses_at_once(15, false), 2);
  EXPECT_EQ(analyses_at_once(2, false), 2);
  EXPECT_EQ(analyses_at_once(15, true), 4);
  EXPECT_EQ(analyses_at_once(64, true), 16);
  EXPECT_EQ(analyses_at_once(4, true), 2);
  EXPECT_EQ(analyses_at_once(1, true), 2);
}

// A file in the test's working folder, removed when it goes.
struct ScratchFile {
  std::string name;
  ~ScratchFile() { std::remove(name.c_str()); }
};

TEST(RunPlan, AWorkingSetIsEstimatedFromTheHeaderOrTheFileSize) {
  constexpr std::uint64_t overhead = BMP_READ_CHUNK_BYTES + POOL_STACK_BYTES;
  const ScratchFile colour{"budget-colour.bmp"};
  const ScratchFile grey{"budget-grey.bmp"};
  const ScratchFile compressed{"budget-compressed.png"};
  ASSERT_TRUE(cv::imwrite(colour.name, cv::Mat(50, 100, CV_8UC3, 7)));
  ASSERT_TRUE(cv::imwrite(grey.name, cv::Mat(50, 100, CV_8UC1, 7)));
  ASSERT_TRUE(cv::imwrite(compressed.name, cv::Mat(500, 1000, CV_8UC3, 7)));
  // Three channels read, one for the labels, three for the result.
  EXPECT_EQ(estimate_sample(colour.name.c_str()).working_set,
            std::uint64_t{5000} * 7 + overhead);
  // A grey palette gives one channel.
  EXPECT_EQ(estimate_sample(grey.name.c_str()).working_set,
            std::uint64_t{5000} * 5 + overhead);
  const std::uint64_t png_bytes = [&] {
    std::FILE* file = std::fopen(compressed.name.c_str(), "rb");
    std::fseek(file, 0, SEEK_END);
    const long size = std::ftell(file);
    std::fclose(file);
    return static_cast<std::uint64_t>(size);
  }();
  // A PNG's size is in its header; its reader reads the file whole.
  EXPECT_EQ(estimate_sample(compressed.name.c_str()).working_set,
            std::uint64_t{500000} * 7 + png_bytes + POOL_STACK_BYTES);
  EXPECT_EQ(estimate_sample(compressed.name.c_str()).pixels, 500000U);
  // So is a JPEG's, after whatever segments come first, grey or colour;
  // a file of another kind is taken as if it held its pixels plainly.
  const ScratchFile photo{"budget-photo.jpg"};
  const ScratchFile grey_photo{"budget-grey.jpg"};
  const ScratchFile other{"budget-other.webp"};
  ASSERT_TRUE(cv::imwrite(photo.name, cv::Mat(300, 400, CV_8UC3, 7)));
  ASSERT_TRUE(cv::imwrite(grey_photo.name, cv::Mat(30, 20, CV_8UC1, 7)));
  {
    std::FILE* file = std::fopen(other.name.c_str(), "wb");
    std::fputs("RIFF0000WEBPVP8 not really", file);
    std::fclose(file);
  }
  EXPECT_EQ(estimate_sample(photo.name.c_str()).pixels, 120000U);
  EXPECT_EQ(estimate_sample(grey_photo.name.c_str()).pixels, 600U);
  EXPECT_GT(estimate_sample(photo.name.c_str()).working_set,
            std::uint64_t{120000} * 7);
  EXPECT_EQ(estimate_sample(other.name.c_str()).pixels, 26U / 3);
  // Only a size from a header lets the run plan many pictures at once.
  EXPECT_TRUE(estimate_sample(photo.name.c_str()).from_header);
  EXPECT_TRUE(estimate_sample(colour.name.c_str()).from_header);
  EXPECT_FALSE(estimate_sample(other.name.c_str()).from_header);
  EXPECT_EQ(estimate_sample("budget-no-such-file.bmp").working_set, 0U);
  EXPECT_EQ(estimate_sample(".").working_set, 0U);
  // BMPs, PNGs and JPEGs have readers of their own; only the other
  // picture needs the codec library.
  EXPECT_FALSE(estimate_sample(colour.name.c_str()).through_library);
  EXPECT_FALSE(estimate_sample(grey.name.c_str()).through_library);
  EXPECT_FALSE(estimate_sample(compressed.name.c_str()).through_library);
  EXPECT_FALSE(estimate_sample(photo.name.c_str()).through_library);
  EXPECT_TRUE(estimate_sample(other.name.c_str()).through_library);
  EXPECT_FALSE(estimate_sample(".").through_library);
}

TEST(RunPlan, APictureIsRefusedOnlyWhereItNeedsMoreThanIsLeft) {
  EXPECT_EQ(why_beyond_memory(1000, 5000, 5000), "");
  EXPECT_EQ(why_beyond_memory(300000000, 2100000000, 1000000000),
            "a picture of 300.0 megapixels, which would need 2.1 GB of "
            "memory, more than the 1.0 GB left");
  // All that is left serves one picture alone; half, pictures side by side.
  MemoryFigures figures;
  EXPECT_FALSE(room_for_a_picture(figures));
  figures.available = 8000;
  figures.address_space_left = 3000;
  EXPECT_EQ(room_for_a_picture(figures), 3000U);
  EXPECT_EQ(plan_run(figures, 1400, 1, 4).depth, 0);
}

}  // namespace
}  // namespace objcount
