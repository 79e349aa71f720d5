// The order in which a whole run names its files and writes its lines, in
// every way it ends, seen from inside the process, through wrappers around
// the two calls that name a file (linkat, rename) and the one that writes
// (writev). When the count report takes a sample's line ("L"), the result
// pictures there are noted; when a result picture is named ("R"), the
// samples whose lines the report holds. Each wrapper first holds its thread
// back a little, long enough for a step out of turn on another thread to show.
// Sample k's lines must come after Result(k-1).bmp has its name, Result k after
// them, and nothing after a stop, however far later samples were prepared
// ahead.

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include "app/batch.h"
#include "app/sample_preparation.h"
#include "picture_files/plain_bmp.h"
#include "report/reports.h"
#include "scratch_folder.h"
#include "test_pictures.h"

namespace {

bool watching = false;
std::string events;
constexpr std::chrono::milliseconds HOLD_BACK(30);

// "[L0 L1]": the samples whose lines the count report holds now.
std::string lines_written() {
  std::istringstream report(
      objcount_test::file_text(objcount::COUNT_REPORT_NAME));
  std::string line;
  std::string lines;
  while (std::getline(report, line)) {
    if (line.rfind("Sample", 0) != 0) continue;
    lines += (lines.empty() ? "L" : " L") + line.substr(6, 1);
  }
  return "[" + lines + "]";
}

// "[R0 R1]": the result pictures there now.
std::string results_present() {
  std::string results;
  for (int n = 0; n < 4; ++n) {
    const std::string name = "Result" + std::to_string(n) + ".bmp";
    if (!std::filesystem::is_regular_file(name)) continue;
    results += (results.empty() ? "R" : " R") + std::to_string(n);
  }
  return "[" + results + "]";
}

// The event of a file given its name, if it is one of those watched.
void note_named(const char* name) {
  const std::string named = name;
  if (named == objcount::COUNT_REPORT_NAME) {
    const std::string lines = lines_written();
    if (lines != "[]") {
      events +=
          "L" + lines.substr(lines.size() - 2, 1) + results_present() + " ";
    }
  } else if (named.rfind("Result", 0) == 0) {
    events += "R" + named.substr(6, 1) + lines_written() + " ";
  }
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name):
// the linker's names
extern "C" int __real_linkat(int from_folder, const char* from, int to_folder,
                             const char* to, int flags);
extern "C" int __real_rename(const char* from, const char* to);
extern "C" ssize_t __real_writev(int fd, const iovec* pieces, int count);

extern "C" int __wrap_linkat(int from_folder, const char* from, int to_folder,
                             const char* to, int flags) {
  if (watching) std::this_thread::sleep_for(HOLD_BACK);
  const int linked = __real_linkat(from_folder, from, to_folder, to, flags);
  if (watching && linked == 0) note_named(to);
  return linked;
}

extern "C" int __wrap_rename(const char* from, const char* to) {
  if (watching) std::this_thread::sleep_for(HOLD_BACK);
  const int renamed = __real_rename(from, to);
  if (watching && renamed == 0) note_named(to);
  return renamed;
}
namespace {

// Whether `fd` is the count report's file under its name.
bool is_count_report(int fd) {
  struct stat written {};
  struct stat named {};
  return ::fstat(fd, &written) == 0 &&
         ::stat(objcount::COUNT_REPORT_NAME, &named) == 0 &&
         written.st_dev == named.st_dev && written.st_ino == named.st_ino;
}

}  // namespace

extern "C" ssize_t __wrap_writev(int fd, const iovec* pieces, int count) {
  const bool to_report = watching && is_count_report(fd);
  if (to_report) std::this_thread::sleep_for(HOLD_BACK);
  const ssize_t written = __real_writev(fd, pieces, count);
  if (to_report && written > 0) {
    note_named(objcount::COUNT_REPORT_NAME);
  }
  return written;
}
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)

namespace {

using objcount_test::grid_of_squares;

void write_sample(int n, const cv::Mat& picture) {
  const std::string name = "Sample" + std::to_string(n) + ".bmp";
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(objcount::write_plain_bmp(fd, picture));
  ::close(fd);
}

struct OrderCase {
  const char* what;
  void (*spoil)();  // what is wrong in the folder, if anything
  const char* events;
  int status;
  const char* stop_line;
};

const OrderCase ORDER_CASES[] = {
    {"complete run", [] {},
     "L0[] R0[L0] L1[R0] R1[L0 L1] L2[R0 R1] R2[L0 L1 L2] L3[R0 R1 R2] "
     "R3[L0 L1 L2 L3] end[L0 L1 L2 L3]",
     0, ""},
    {"Sample2.bmp missing", [] { std::filesystem::remove("Sample2.bmp"); },
     "L0[] R0[L0] L1[R0] R1[L0 L1] end[L0 L1]", 1, "not found image!\n"},
    {"Sample0.bmp missing", [] { std::filesystem::remove("Sample0.bmp"); },
     "end[]", 1, "not found image!\n"},
    {"a 255th region in Sample0.bmp",
     [] { write_sample(0, grid_of_squares(255)); }, "end[]", 1, "limit\n"},
    {"a 255th region in Sample1.bmp",
     [] { write_sample(1, grid_of_squares(255)); }, "L0[] R0[L0] end[L0]", 1,
     "limit\n"},
    {"a 255th region in Sample2.bmp",
     [] { write_sample(2, grid_of_squares(255)); },
     "L0[] R0[L0] L1[R0] R1[L0 L1] end[L0 L1]", 1, "limit\n"},
    {"Sample3.bmp not a picture",
     [] { std::ofstream("Sample3.bmp") << "not a picture\n"; },
     "L0[] R0[L0] L1[R0] R1[L0 L1] L2[R0 R1] R2[L0 L1 L2] end[L0 L1 L2]", 1,
     "not found image!\n"},
    // Its lines are taken back once its result picture cannot be saved.
    {"Result1.bmp a folder",
     [] { std::filesystem::create_directory("Result1.bmp"); },
     "L0[] R0[L0] L1[R0] end[L0]", 1, "Result1.bmp: cannot be written\n"},
};

TEST(WriteOrder, EachSampleInTurnAndNothingAfterAStop) {
  ::unsetenv("DISPLAY");
  ::unsetenv("WAYLAND_DISPLAY");
  for (const OrderCase& order_case : ORDER_CASES) {
    SCOPED_TRACE(order_case.what);
    objcount_test::ScratchFolder folder;
    for (int n = 0; n < 4; ++n) write_sample(n, grid_of_squares(3 + 2 * n));
    order_case.spoil();

    events.clear();
    watching = true;
    testing::internal::CaptureStdout();
    const int finished_before = objcount::analyses_finished_after_stop();
    const int status = objcount::run_batch();
    const int finished_after_stop =
        objcount::analyses_finished_after_stop() - finished_before;
    const std::string stop_line = testing::internal::GetCapturedStdout();
    watching = false;
    events += "end" + lines_written();

    EXPECT_EQ(events, order_case.events);
    EXPECT_EQ(status, order_case.status);
    EXPECT_EQ(stop_line, order_case.stop_line);
    // Later samples may be analysed beside the one that stops the run,
    // but none runs to its end once the run has stopped.
    EXPECT_EQ(finished_after_stop, 0);
  }
}

}  // namespace
