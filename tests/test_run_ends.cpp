// How a run ends when something breaks off a sample: a throw while a
// sample's windows stand closes them, with a windows module that only
// counts. And a whole run where the file system has no unnamed files.

#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <unistd.h>

#include "app/batch.h"
#include "app/names.h"
#include "app/pipeline.h"
#include "app/sample_preparation.h"
#include "display/windows_module.h"
#include "failing_allocation.h"
#include "picture_files/plain_bmp.h"
#include "report/reports.h"
#include "scratch_folder.h"
#include "test_pictures.h"
#include "threads/library_loops.h"

extern "C" {
// What the fake windows module counts.
int objcount_test_windows_shown = 0;
int objcount_test_windows_closed = 0;
}

// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
// The display check's connection: any non-null one will do, since the
// fake windows module never uses it.
extern "C" Display* __wrap_XOpenDisplay(const char*) {
  static char connection;
  return reinterpret_cast<Display*>(&connection);
}

// Throws once, when the run's own thread closes a file while sample 1's
// windows stand (its picture being named).
bool throw_at_second_windows = false;

extern "C" int __real_close(int fd);
extern "C" int __wrap_close(int fd) {
  if (throw_at_second_windows && objcount_test_windows_shown == 2 &&
      objcount_test_windows_closed == 1 && ::gettid() == ::getpid()) {
    throw_at_second_windows = false;
    throw std::bad_alloc();
  }
  return __real_close(fd);
}
// While set, a sample opened on a thread of the run's pool waits until the
// library's loops have left the pool (or two seconds have gone by), which
// a pipeline does only after it has cancelled every untaken sample.
bool hold_reads_until_loops_leave = false;

void wait_for_loops_to_leave(const char* path) {
  if (!hold_reads_until_loops_leave || ::gettid() == ::getpid() ||
      std::strncmp(path, "Sample", 6) != 0) {
    return;
  }
  for (int k = 0; k < 2000 && cv::getNumThreads() > 1; ++k) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// Refuses unnamed files while set, as a file system without them does.
bool refuse_unnamed_files = false;

extern "C" int __real_open(const char* path, int flags, ...);
extern "C" int __wrap_open(const char* path, int flags, ...) {
  mode_t mode = 0;
  if ((flags & O_CREAT) != 0 || (flags & O_TMPFILE) == O_TMPFILE) {
    va_list rest;
    va_start(rest, flags);
    mode = va_arg(rest, mode_t);
    va_end(rest);
  }
  wait_for_loops_to_leave(path);
  if (refuse_unnamed_files && (flags & O_TMPFILE) == O_TMPFILE) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return __real_open(path, flags, mode);
}
// Throws from a thread of the run's pool while set: a picture's writing
// that fails in a way no one foresaw.
bool throw_in_pool_writes = false;

extern "C" int __real_fallocate(int fd, int mode, off_t offset, off_t length);
extern "C" int __wrap_fallocate(int fd, int mode, off_t offset, off_t length) {
  if (throw_in_pool_writes && ::gettid() != ::getpid()) {
    throw std::runtime_error("the writer broke off");
  }
  return __real_fallocate(fd, mode, offset, length);
}
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)

namespace {

void write_sample(int n) {
  const std::string name = "Sample" + std::to_string(n) + ".bmp";
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(
      objcount::write_plain_bmp(fd, objcount_test::grid_of_squares(3 + n)));
  ::close(fd);
}

TEST(RunEnds, ASampleWhoseWritingThrowsClosesItsWindows) {
  objcount_test::ScratchFolder folder;
  for (int n = 0; n < 4; ++n) write_sample(n);
  ::setenv("DISPLAY", ":objcount-test", 1);
  throw_at_second_windows = true;
  testing::internal::CaptureStdout();
  const int status = objcount::run_batch();
  const std::string stop_line = testing::internal::GetCapturedStdout();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(stop_line, "Sample1.bmp: out of memory\n");
  // Sample 1's lines are taken back with its result picture unsaved.
  EXPECT_EQ(objcount_test::file_text(objcount::COUNT_REPORT_NAME),
            "Image file name, number of sample\nSample0.bmp, 3\n");
  EXPECT_TRUE(std::filesystem::exists("Result0.bmp"));
  EXPECT_FALSE(std::filesystem::exists("Result1.bmp"));
  EXPECT_EQ(objcount_test_windows_shown, 2);
  EXPECT_EQ(objcount_test_windows_closed, objcount_test_windows_shown);
}

// Pictures of red specks at random, so many regions that an analysis is
// busy for a while, none of over 50 pixels; with `limit`, 255 squares of
// 64 pixels below them, which stop the run.
cv::Mat busy_picture(bool limit) {
  cv::Mat picture = objcount_test::black_picture(3000, 4000);
  cv::Mat specks(picture.size(), CV_8UC1);
  cv::RNG random(7);
  random.fill(specks, cv::RNG::UNIFORM, 0, 100);
  picture.setTo(cv::Scalar(0, 0, 255), specks < 35);
  if (limit) {
    const cv::Mat squares = objcount_test::grid_of_squares(255);
    picture(cv::Rect(0, 3000 - squares.rows - 2, squares.cols + 2,
                     squares.rows + 2))
        .setTo(cv::Scalar::all(0));
    squares.copyTo(
        picture(cv::Rect(0, 3000 - squares.rows, squares.cols, squares.rows)));
  }
  return picture;
}

void write_picture(const std::string& name, const cv::Mat& picture) {
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(objcount::write_plain_bmp(fd, picture));
  ::close(fd);
}

// With pictures analysed side by side, a stop at picture n lets no later
// analysis run to its end, counted through the seam: one already running
// is given up at its next strip. Each picture keeps its analysis busy
// long enough that a later one is under way when picture n stops at the
// limit, which some later analysis begun shows; on a machine too busy for
// one to begin in time, the rounds are run again, a few times at most.
TEST(RunEnds, AStopAtAPictureLetsNoLaterAnalysisFinish) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  const cv::Mat busy = busy_picture(false);
  const cv::Mat stops = busy_picture(true);
  int begun_past_stops = 0;
  constexpr int MOST_ROUNDS = 8;
  for (int round = 0; round < MOST_ROUNDS && begun_past_stops == 0; ++round) {
    for (int n = 0; n < 3; ++n) {
      SCOPED_TRACE(testing::Message()
                   << "round " << round << ", stop at " << n);
      // A folder of its own: the run holds its folder's lock to the end.
      const objcount_test::ScratchFolder folder;
      write_picture("busy.bmp", busy);
      write_picture("stops.bmp", stops);
      std::vector<std::string> pictures(6, "busy.bmp");
      pictures[static_cast<std::size_t>(n)] = "stops.bmp";
      const int begun_before = objcount::analyses_begun();
      const int finished_before = objcount::analyses_finished_after_stop();
      testing::internal::CaptureStdout();
      objcount::RunRequest request;
      request.pictures = pictures;
      const int status = objcount::run_batch(request);
      const std::string stop_line = testing::internal::GetCapturedStdout();
      EXPECT_EQ(status, 1);
      EXPECT_EQ(stop_line, "limit\n");
      EXPECT_EQ(objcount::analyses_finished_after_stop() - finished_before, 0);
      begun_past_stops += objcount::analyses_begun() - begun_before - (n + 1);
      for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(
            std::filesystem::exists("Result" + std::to_string(k) + ".bmp"),
            k < n);
      }
    }
  }
  EXPECT_GT(begun_past_stops, 0);
}

// A failure no one foresaw in a picture written on the run's pool stops
// the run on that sample, as a failure of the library does, never by an
// abort.
TEST(RunEnds, APictureWhoseWritingThrowsOnThePoolStopsTheRun) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  objcount_test::ScratchFolder folder;
  for (int n = 0; n < 4; ++n) write_sample(n);
  throw_in_pool_writes = true;
  testing::internal::CaptureStdout();
  const int status = objcount::run_batch();
  const std::string stop_line = testing::internal::GetCapturedStdout();
  throw_in_pool_writes = false;
  EXPECT_EQ(status, 1);
  EXPECT_EQ(stop_line, "Sample0.bmp: the writer broke off\n");
  EXPECT_FALSE(std::filesystem::exists("Result0.bmp"));
}

// A pipeline whose making fails part way, whichever allocation it is,
// undoes itself as one that is dropped: no sample it queued is analysed,
// and the library's loops no longer use its pool.
TEST(RunEnds, APipelineThatFailsToBeMadeCancelsWhatItQueued) {
  ::unsetenv("DISPLAY");
  objcount_test::ScratchFolder folder;
  for (int n = 0; n < 4; ++n) write_sample(n);
  objcount::RunPlan plan;
  plan.threads = 2;
  plan.depth = 2;
  objcount::Preparation how;
  how.threads = 2;
  // The loops on their calling thread alone, as a dropped pipeline leaves
  // them.
  objcount::run_library_loops_in(nullptr);
  hold_reads_until_loops_leave = true;
  const int analyses_before = objcount::analyses_begun();
  int threw = 0;
  for (int nth = 1; nth < 200; ++nth) {
    std::optional<objcount::Pipeline> pipeline;
    {
      const objcount_test::FailingAllocation failing(nth);
      try {
        pipeline.emplace(plan, how, objcount::names_of_run({}));
      } catch (const std::bad_alloc&) {
        ++threw;
        EXPECT_EQ(cv::getNumThreads(), 1) << nth;
      }
    }
    const bool failed = objcount_test::FailingAllocation::failed();
    pipeline.reset();
    if (!failed) break;
  }
  hold_reads_until_loops_leave = false;
  EXPECT_GT(threw, 3);
  EXPECT_EQ(objcount::analyses_begun(), analyses_before);
  EXPECT_FALSE(std::filesystem::exists("Result0.bmp"));
}

// Where the folder's file system has no unnamed files, the run writes
// each file under a hidden name and renames it into place: the files are
// those of any run, an earlier result is replaced, and no hidden file is
// left.
TEST(RunEnds, WithoutUnnamedFilesARunUsesHiddenNamesAndLeavesNone) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  std::map<std::string, std::string> expected;
  {
    objcount_test::ScratchFolder folder;
    for (int n = 0; n < 4; ++n) write_sample(n);
    testing::internal::CaptureStdout();
    ASSERT_EQ(objcount::run_batch(), 0);
    testing::internal::GetCapturedStdout();
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
      const std::string name = entry.path().filename().string();
      expected[name] = objcount_test::file_text(name);
    }
  }
  objcount_test::ScratchFolder folder;
  for (int n = 0; n < 4; ++n) write_sample(n);
  std::ofstream("Result1.bmp") << "an earlier result\n";
  refuse_unnamed_files = true;
  testing::internal::CaptureStdout();
  const int status = objcount::run_batch();
  const std::string stop_line = testing::internal::GetCapturedStdout();
  refuse_unnamed_files = false;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(stop_line, "");
  std::map<std::string, std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(".")) {
    const std::string name = entry.path().filename().string();
    left[name] = objcount_test::file_text(name);
  }
  EXPECT_EQ(left.size(), expected.size());
  EXPECT_TRUE(left == expected);
}

}  // namespace
