#include "support/replaced_files.h"

#include <algorithm>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

namespace objcount {

HeldFile::HeldFile(HeldFile&& other) noexcept
    : fd(std::exchange(other.fd, -1)) {}

HeldFile& HeldFile::operator=(HeldFile&& other) noexcept {
  if (this != &other) {
    if (fd >= 0) ::close(fd);
    fd = std::exchange(other.fd, -1);
  }
  return *this;
}

HeldFile::~HeldFile() {
  if (fd >= 0) ::close(fd);
}

HeldFile hold_named_file(const char* name) {
  return HeldFile(::open(name, O_PATH | O_NOFOLLOW | O_CLOEXEC));
}

void keep_replaced(ReplacedFiles& files, HeldFile&& file) {
  if (file.fd >= 0) files.held.push_back(std::move(file));
}

void let_go_now(ReplacedFiles& files) { files.held.clear(); }

namespace {

// The freeing process is cat(1), reading a pipe of which this process
// holds the other end: it ends once this process has let go of that end,
// and its descriptors close with it. It is started as posix_spawn starts a
// program, without a copy of this process's memory, which fork would make
// (its page tables copied, and every page this process writes afterwards
// copied once more while the copy lives).
constexpr const char* FREEING_PROGRAM = "/bin/cat";

struct SpawnSettings {
  posix_spawn_file_actions_t actions{};
  posix_spawnattr_t attributes{};
  SpawnSettings() {
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawnattr_init(&attributes);
  }
  ~SpawnSettings() {
    ::posix_spawn_file_actions_destroy(&actions);
    ::posix_spawnattr_destroy(&attributes);
  }
  SpawnSettings(const SpawnSettings&) = delete;
  SpawnSettings& operator=(const SpawnSettings&) = delete;
};

// What the freeing process holds: standard input from `let_go`, standard
// output and error on /dev/null (a pipe of the run's left open would keep
// a reader of the run's output waiting), `replaced` as 3, 4, ... and
// nothing else of the run, its lock on the folder included. The
// descriptors are moved up past all of them first, so that no move
// overwrites one still to be moved.
void hold_only(posix_spawn_file_actions_t& actions,
               const std::vector<int>& replaced, int let_go) {
  int highest = std::max(let_go, STDERR_FILENO);
  for (const int fd : replaced) highest = std::max(highest, fd);
  std::vector<int> moved = replaced;
  moved.push_back(let_go);
  for (std::size_t k = 0; k < moved.size(); ++k) {
    const int above = highest + 1 + static_cast<int>(k);
    ::posix_spawn_file_actions_adddup2(&actions, moved[k], above);
    moved[k] = above;
  }
  ::posix_spawn_file_actions_adddup2(&actions, moved.back(), STDIN_FILENO);
  moved.pop_back();
  int held = STDERR_FILENO + 1;
  for (const int fd : moved) {
    ::posix_spawn_file_actions_adddup2(&actions, fd, held++);
  }
  ::posix_spawn_file_actions_addclosefrom_np(&actions, held);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null",
                                     O_WRONLY, 0);
  ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
}

// The signals the run blocks or ignores are the program's own again.
void signals_as_they_come(posix_spawnattr_t& attributes) {
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attributes, &none);
  sigset_t set_back;
  sigemptyset(&set_back);
  for (const int signal_number :
       {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE, SIGXFSZ}) {
    sigaddset(&set_back, signal_number);
  }
  ::posix_spawnattr_setsigdefault(&attributes, &set_back);
  ::posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

bool start_freeing_process(const std::vector<int>& replaced, int let_go) {
  SpawnSettings settings;
  hold_only(settings.actions, replaced, let_go);
  signals_as_they_come(settings.attributes);
  char program_name[] = "cat";
  char* arguments[] = {program_name, nullptr};
  char* no_environment[] = {nullptr};
  pid_t freeing = 0;
  return ::posix_spawn(&freeing, FREEING_PROGRAM, &settings.actions,
                       &settings.attributes, arguments, no_environment) == 0;
}

}  // namespace

void let_go_when_run_ends(ReplacedFiles& files) {
  if (files.held.empty()) return;
  std::vector<int> replaced;
  for (const HeldFile& file : files.held) replaced.push_back(file.fd);
  // The freeing process's close must be the last, the one that frees: this
  // process lets go of its copies now. It lets go of the pipe only as it
  // ends, since the system closes an ending process's files after it has
  // taken back its memory: the two givings back do not slow each other.
  // That end of the pipe is the process's own, never closed by the run.
  int let_go[2];
  const bool piped = ::pipe2(let_go, O_CLOEXEC) == 0;
  const bool started = piped && start_freeing_process(replaced, let_go[0]);
  let_go_now(files);
  if (piped) ::close(let_go[0]);
  if (piped && !started) ::close(let_go[1]);
}

}  // namespace objcount
