// The order of what a whole run writes, in every way it ends, seen from
// inside the process, through wrappers around two calls. When a sample's
// lines reach the count report (fflush, "L"), the result pictures there
// are noted; when a result picture is cut to its length, the last step of
// saving it (ftruncate, "T"), the samples whose lines the report holds.
// Each wrapper first holds its thread back a little, long enough for a
// step out of turn on another thread to show. Sample k's lines must come
// after Result(k-1).bmp is complete, Result k after them, and nothing
// after a stop, however far later samples were prepared ahead.

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/types.h>
#include <unistd.h>

#include "app/batch.h"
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

// "[R0 R1]": the result pictures there now, whole or not.
std::string results_present() {
  std::string results;
  for (int n = 0; n < 4; ++n) {
    const std::string name = "Result" + std::to_string(n) + ".bmp";
    if (!std::filesystem::is_regular_file(name)) continue;
    results += (results.empty() ? "R" : " R") + std::to_string(n);
  }
  return "[" + results + "]";
}

std::string file_of(int fd) {
  char target[PATH_MAX] = "";
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
  if (length <= 0) return "?";
  return std::filesystem::path(std::string(target, static_cast<size_t>(length)))
      .filename()
      .string();
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier): the linker's names
extern "C" int __real_ftruncate(int fd, off_t length);
extern "C" int __real_fflush(std::FILE* stream);

extern "C" int __wrap_ftruncate(int fd, off_t length) {
  if (watching) {
    std::this_thread::sleep_for(HOLD_BACK);
    events += "T" + file_of(fd).substr(6, 1) + lines_written() + " ";
  }
  return __real_ftruncate(fd, length);
}

extern "C" int __wrap_fflush(std::FILE* stream) {
  const bool count_report =
      watching && stream != nullptr &&
      file_of(::fileno(stream)) == objcount::COUNT_REPORT_NAME;
  if (count_report) std::this_thread::sleep_for(HOLD_BACK);
  const int flushed = __real_fflush(stream);
  if (count_report) {
    const std::string lines = lines_written();
    if (lines != "[]") {
      events +=
          "L" + lines.substr(lines.size() - 2, 1) + results_present() + " ";
    }
  }
  return flushed;
}
// NOLINTEND(bugprone-reserved-identifier)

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
     "L0[] T0[L0] L1[R0] T1[L0 L1] L2[R0 R1] T2[L0 L1 L2] L3[R0 R1 R2] "
     "T3[L0 L1 L2 L3] end[L0 L1 L2 L3]",
     0, ""},
    {"Sample2.bmp missing", [] { std::filesystem::remove("Sample2.bmp"); },
     "L0[] T0[L0] L1[R0] T1[L0 L1] end[L0 L1]", 1, "not found image!\n"},
    {"a 255th region in Sample2.bmp",
     [] { write_sample(2, grid_of_squares(255)); },
     "L0[] T0[L0] L1[R0] T1[L0 L1] end[L0 L1]", 1, "limit\n"},
    {"Sample3.bmp not a picture",
     [] { std::ofstream("Sample3.bmp") << "not a picture\n"; },
     "L0[] T0[L0] L1[R0] T1[L0 L1] L2[R0 R1] T2[L0 L1 L2] end[L0 L1 L2]", 1,
     "not found image!\n"},
    {"Result1.bmp a folder",
     [] { std::filesystem::create_directory("Result1.bmp"); },
     "L0[] T0[L0] L1[R0] end[L0 L1]", 1, "Result1.bmp: cannot be written\n"},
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
    const int status = objcount::run_batch();
    const std::string stop_line = testing::internal::GetCapturedStdout();
    watching = false;
    events += "end" + lines_written();

    EXPECT_EQ(events, order_case.events);
    EXPECT_EQ(status, order_case.status);
    EXPECT_EQ(stop_line, order_case.stop_line);
  }
}

}  // namespace
