#include "support/new_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <unistd.h>

namespace objcount {

namespace {

// The hidden names the run has on disk, and the one lock that every
// naming and the end of the run take, so that the end finds no naming
// half done (recursive, since namings held together take it again).
struct Naming {
  std::recursive_mutex lock;
  std::vector<std::string> hidden_names;
  unsigned long last_number = 0;
};

void end_naming_at_exit() { end_naming(); }

// Never destroyed: the end of the process uses it after the destructors
// of static objects have run.
Naming& naming() {
  static Naming* const shared = [] {
    auto* created = new Naming;
    (void)std::atexit(end_naming_at_exit);
    (void)std::at_quick_exit(end_naming_at_exit);
    return created;
  }();
  return *shared;
}

// A name no file of this or any other process has, begun with a dot so
// that listings pass over it.
std::string next_hidden_name(Naming& shared) {
  return ".objcount-" + std::to_string(::getpid()) + "-" +
         std::to_string(++shared.last_number) + ".part";
}

void forget_hidden_name(Naming& shared, const std::string& name) {
  auto& names = shared.hidden_names;
  names.erase(std::remove(names.begin(), names.end(), name), names.end());
}

// Creates the file under a new hidden name, held by the lock.
int create_hidden(NewFile& file) {
  Naming& shared = naming();
  const std::lock_guard<std::recursive_mutex> held(shared.lock);
  for (;;) {
    std::string name = next_hidden_name(shared);
    const int fd =
        ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return errno;
    shared.hidden_names.push_back(name);
    file.fd = fd;
    file.hidden_name = std::move(name);
    return 0;
  }
}

// An unnamed file can be named only through its descriptor's path under
// /proc (or with a privilege the program does not ask for).
bool unnamed_files_can_be_named() {
  static const bool can = ::access("/proc/self/fd", X_OK) == 0;
  return can;
}

// The file system cannot make unnamed files.
bool unnamed_files_unsupported(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

std::string descriptor_path(int fd) {
  return "/proc/self/fd/" + std::to_string(fd);
}

// Renames a hidden file over `name`; the hidden name is gone either way.
int rename_hidden(Naming& shared, const std::string& hidden, const char* name) {
  int error = 0;
  if (::rename(hidden.c_str(), name) != 0) {
    error = errno;
    ::unlink(hidden.c_str());
  }
  forget_hidden_name(shared, hidden);
  return error;
}

// Links the unnamed file `fd` as `name`: directly where the name is free,
// else under a hidden name renamed over it, since a link never replaces.
int link_unnamed(Naming& shared, int fd, const char* name) {
  const std::string path = descriptor_path(fd);
  if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) ==
      0) {
    return 0;
  }
  if (errno != EEXIST) return errno;
  for (;;) {
    std::string hidden = next_hidden_name(shared);
    if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, hidden.c_str(),
                 AT_SYMLINK_FOLLOW) != 0) {
      if (errno == EEXIST) continue;
      return errno;
    }
    shared.hidden_names.push_back(hidden);
    return rename_hidden(shared, hidden, name);
  }
}

int close_checked(int& fd) {
  const int closed = ::close(std::exchange(fd, -1));
  return closed == 0 ? 0 : errno;
}

}  // namespace

NewFile::NewFile(NewFile&& other) noexcept
    : fd(std::exchange(other.fd, -1)),
      hidden_name(std::move(other.hidden_name)) {
  other.hidden_name.clear();
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    discard_new_file(*this);
    fd = std::exchange(other.fd, -1);
    hidden_name = std::move(other.hidden_name);
    other.hidden_name.clear();
  }
  return *this;
}

NewFile::~NewFile() { discard_new_file(*this); }

int begin_new_file(NewFile& file, NewFileKind kind) {
  discard_new_file(file);
  naming();  // the end of the process cleans up from here on
  if (kind == NewFileKind::unnamed_where_possible &&
      unnamed_files_can_be_named()) {
    const int fd = ::open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file.fd = fd;
      return 0;
    }
    if (!unnamed_files_unsupported(errno)) return errno;
  }
  return create_hidden(file);
}

int name_new_file(NewFile& file, const char* name, int* replaced) {
  if (file.fd < 0) return EBADF;
  Naming& shared = naming();
  const std::lock_guard<std::recursive_mutex> held(shared.lock);
  if (replaced != nullptr) {
    *replaced = ::open(name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  }
  if (!file.hidden_name.empty()) {
    // Closed first: a write the system had not yet refused shows here.
    const std::string hidden = std::exchange(file.hidden_name, {});
    const int error = close_checked(file.fd);
    if (error != 0) {
      ::unlink(hidden.c_str());
      forget_hidden_name(shared, hidden);
      return error;
    }
    return rename_hidden(shared, hidden, name);
  }
  int error = link_unnamed(shared, file.fd, name);
  const int close_error = close_checked(file.fd);
  if (error == 0 && close_error != 0) {
    // What the name holds may not be whole: better no file than that.
    ::unlink(name);
    error = close_error;
  }
  return error;
}

void discard_new_file(NewFile& file) {
  if (file.fd >= 0) ::close(std::exchange(file.fd, -1));
  if (file.hidden_name.empty()) return;
  Naming& shared = naming();
  const std::lock_guard<std::recursive_mutex> held(shared.lock);
  ::unlink(file.hidden_name.c_str());
  forget_hidden_name(shared, file.hidden_name);
  file.hidden_name.clear();
}

NamingsTogether::NamingsTogether() { naming().lock.lock(); }

NamingsTogether::~NamingsTogether() { naming().lock.unlock(); }

void end_naming() {
  Naming& shared = naming();
  // Held for good: the process is ending.
  shared.lock.lock();
  for (const std::string& name : shared.hidden_names) ::unlink(name.c_str());
  shared.hidden_names.clear();
}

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

void free_replaced(std::vector<int>& replaced) {
  if (replaced.empty()) return;
  // The freeing process's close must be the last, the one that frees: this
  // process lets go of its copies now. It lets go of the pipe only as it
  // ends, since the system closes an ending process's files after it has
  // taken back its memory: the two givings back do not slow each other.
  int let_go[2];
  const bool piped = ::pipe2(let_go, O_CLOEXEC) == 0;
  const bool started = piped && start_freeing_process(replaced, let_go[0]);
  for (const int fd : replaced) ::close(fd);
  replaced.clear();
  if (piped) ::close(let_go[0]);
  if (piped && !started) ::close(let_go[1]);
}

}  // namespace objcount
