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
#include <sys/wait.h>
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

// In the freeing process: every descriptor closed but those `kept`
// (sorted), standard ones included, so that it holds neither the run's
// output nor its lock on the folder. Only calls that are safe after a fork
// of a process with threads.
void close_all_but(const std::vector<int>& kept) {
  unsigned int from = 0;
  for (const int fd : kept) {
    const auto at = static_cast<unsigned int>(fd);
    if (at > from) ::close_range(from, at - 1, 0);
    from = at + 1;
  }
  ::close_range(from, ~0U, 0);
}

}  // namespace

void free_replaced(std::vector<int>& replaced) {
  if (replaced.empty()) return;
  // The freeing process waits until this one has let go of its copies, so
  // that its close is the last, the one that frees.
  int let_go[2];
  if (::pipe2(let_go, O_CLOEXEC) != 0) let_go[0] = let_go[1] = -1;
  std::vector<int> kept = replaced;
  if (let_go[0] >= 0) kept.push_back(let_go[0]);
  std::sort(kept.begin(), kept.end());
  // Twice forked, so that the freeing process is no child of the run's to
  // be waited for.
  const pid_t child = let_go[0] >= 0 ? ::fork() : -1;
  if (child == 0) {
    if (::fork() == 0) {
      close_all_but(kept);
      char nothing = 0;
      while (::read(let_go[0], &nothing, 1) < 0 && errno == EINTR) {
      }
      for (const int fd : replaced) ::close(fd);
    }
    ::_exit(0);
  }
  if (child > 0) {
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  for (const int fd : replaced) ::close(fd);
  replaced.clear();
  if (let_go[0] >= 0) {
    ::close(let_go[0]);
    ::close(let_go[1]);
  }
}

}  // namespace objcount
