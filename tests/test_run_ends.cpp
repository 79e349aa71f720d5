// How a run ends when something breaks off a sample: the process ending
// through exit while a result picture is being saved (as a broken display
// connection ends it), and a throw while a sample's windows stand.
//
// The first is watched through the condition variables the process uses:
// the test program puts its own pthread_cond_* in front of the system's,
// and once exit has begun, any use of one that exit has already destroyed
// ends the process with USE_AFTER_DESTROY.

#include <array>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/batch.h"
#include "app/ending_signals.h"
#include "app/names.h"
#include "app/pipeline.h"
#include "display/windows_module.h"
#include "picture_files/plain_bmp.h"
#include "report/reports.h"
#include "scratch_folder.h"
#include "test_pictures.h"

extern "C" {
// What the fake windows module counts.
int objcount_test_windows_shown = 0;
int objcount_test_windows_closed = 0;
}

namespace {

constexpr int USE_AFTER_DESTROY = 97;

std::atomic<bool> exit_begun{false};
std::array<std::atomic<const void*>, 64> destroyed_after_exit{};

void note_destroyed(const void* condition) {
  if (!exit_begun) return;
  for (std::atomic<const void*>& slot : destroyed_after_exit) {
    const void* empty = nullptr;
    if (slot.compare_exchange_strong(empty, condition)) return;
  }
}

void check_alive(const void* condition) {
  if (condition == nullptr) return;
  for (const std::atomic<const void*>& slot : destroyed_after_exit) {
    if (slot == condition) {
      static const char said[] = "a destroyed condition variable was used\n";
      (void)!::write(2, said, sizeof said - 1);
      ::_exit(USE_AFTER_DESTROY);
    }
  }
}

template <typename Call>
Call system_call(const char* name) {
  return reinterpret_cast<Call>(::dlsym(RTLD_NEXT, name));
}

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)
extern "C" int pthread_cond_destroy(pthread_cond_t* condition) {
  static const auto real =
      system_call<int (*)(pthread_cond_t*)>("pthread_cond_destroy");
  note_destroyed(condition);
  return real(condition);
}

extern "C" int pthread_cond_broadcast(pthread_cond_t* condition) {
  static const auto real =
      system_call<int (*)(pthread_cond_t*)>("pthread_cond_broadcast");
  check_alive(condition);
  return real(condition);
}

extern "C" int pthread_cond_signal(pthread_cond_t* condition) {
  static const auto real =
      system_call<int (*)(pthread_cond_t*)>("pthread_cond_signal");
  check_alive(condition);
  return real(condition);
}

// The display check's connection: any non-null one will do, since the
// fake windows module never uses it.
extern "C" Display* __wrap_XOpenDisplay(const char*) {
  static char connection;
  return reinterpret_cast<Display*>(&connection);
}

// Throws once, when sample 1's lines are handed to the count report while
// its windows stand.
bool throw_at_second_windows = false;

extern "C" int __real_fflush(std::FILE* stream);
extern "C" int __wrap_fflush(std::FILE* stream) {
  if (throw_at_second_windows && objcount_test_windows_shown == 2 &&
      stream != nullptr && stream != stdout && stream != stderr) {
    throw_at_second_windows = false;
    throw std::bad_alloc();
  }
  return __real_fflush(stream);
}
// NOLINTEND(bugprone-reserved-identifier,readability-inconsistent-declaration-parameter-name)

namespace {

// Reads a FIFO to its end.
void drain(const char* name) {
  const int fd = ::open(name, O_RDONLY);
  ASSERT_GE(fd, 0);
  char buffer[1 << 16];
  while (::read(fd, buffer, sizeof buffer) > 0) {
  }
  ::close(fd);
}

// True once a thread of this process waits in openat(2).
bool a_thread_waits_in_open() {
  for (const auto& task :
       std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream syscall(task.path() / "syscall");
    long number = -1;
    if (syscall >> number && number == SYS_openat) return true;
  }
  return false;
}

// The child: a picture's save is held up in opening its file (a FIFO no
// one reads yet) when the process ends through exit. Exit's path waits for
// the save, which ends after exit has torn down the program's statics.
[[noreturn]] void exit_while_saving(int ready) {
  objcount::watch_for_ending_signals();
  objcount::Pipeline pipeline(objcount::RunPlan{1, 1},
                              objcount::Labels::shared);
  objcount::WorkingSet ws;
  ws.Result_image = objcount_test::black_picture(64, 64);
  pipeline.start_saving(objcount::names_of_sample(0), std::move(ws));
  while (!a_thread_waits_in_open()) ::usleep(1000);
  (void)!::write(ready, "x", 1);
  exit_begun = true;
  std::exit(0);
}

TEST(RunEnds, AnExitWhileAPictureIsSavedLetsTheSaveEndInOrder) {
  objcount_test::ScratchFolder folder;
  ASSERT_EQ(::mkfifo("Result0.bmp", 0600), 0);
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  std::fflush(nullptr);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) exit_while_saving(ready[1]);
  ::close(ready[1]);
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ::close(ready[0]);
  // Exit has begun in the child; its statics go while the save waits.
  ::usleep(300 * 1000);
  drain("Result0.bmp");
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "status " << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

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
  EXPECT_EQ(objcount_test::file_text(objcount::COUNT_REPORT_NAME),
            "Image file name, number of sample\nSample0.bmp, 3\n"
            "Sample1.bmp, 4\n");
  EXPECT_EQ(objcount_test_windows_shown, 2);
  EXPECT_EQ(objcount_test_windows_closed, objcount_test_windows_shown);
}

}  // namespace
