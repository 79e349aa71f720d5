#include "support/new_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

// .objcount-PID-N.part: a hidden file's name, which no other program's
// files are likely to have.
constexpr const char* HIDDEN_PREFIX = ".objcount-";
constexpr const char* HIDDEN_SUFFIX = ".part";

// A name no file of this or any other process has, begun with a dot so
// that listings pass over it.
std::string next_hidden_name(Naming& shared, const std::string& folder) {
  return (folder == "." ? std::string() : folder + "/") + HIDDEN_PREFIX +
         std::to_string(::getpid()) + "-" +
         std::to_string(++shared.last_number) + HIDDEN_SUFFIX;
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
    std::string name = next_hidden_name(shared, file.folder);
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
int link_unnamed(Naming& shared, int fd, const char* name,
                 const std::string& folder) {
  const std::string path = descriptor_path(fd);
  if (::linkat(AT_FDCWD, path.c_str(), AT_FDCWD, name, AT_SYMLINK_FOLLOW) ==
      0) {
    return 0;
  }
  if (errno != EEXIST) return errno;
  for (;;) {
    std::string hidden = next_hidden_name(shared, folder);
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
      hidden_name(std::move(other.hidden_name)),
      folder(std::move(other.folder)) {
  other.hidden_name.clear();
}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    discard_new_file(*this);
    fd = std::exchange(other.fd, -1);
    hidden_name = std::move(other.hidden_name);
    other.hidden_name.clear();
    folder = std::move(other.folder);
  }
  return *this;
}

NewFile::~NewFile() { discard_new_file(*this); }

int begin_new_file(NewFile& file, NewFileKind kind, const std::string& folder) {
  discard_new_file(file);
  file.folder = folder;
  naming();  // the end of the process cleans up from here on
  if (kind == NewFileKind::unnamed_where_possible &&
      unnamed_files_can_be_named()) {
    const int fd =
        ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd >= 0) {
      file.fd = fd;
      return 0;
    }
    if (!unnamed_files_unsupported(errno)) return errno;
  }
  return create_hidden(file);
}

int name_new_file(NewFile& file, const char* name) {
  if (file.fd < 0) return EBADF;
  Naming& shared = naming();
  const std::lock_guard<std::recursive_mutex> held(shared.lock);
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
  // An unnamed file is linked through a descriptor of its own. The one it
  // was written through is closed first, so that a write the system had
  // not yet refused shows before the name is touched.
  const int linked = ::fcntl(file.fd, F_DUPFD_CLOEXEC, 0);
  if (linked < 0) return errno;
  if (const int error = close_checked(file.fd)) {
    ::close(linked);
    return error;
  }
  const int error = link_unnamed(shared, linked, name, file.folder);
  ::close(linked);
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

// .objcount-PID-N.part, as next_hidden_name makes them.
bool has_hidden_pattern(const std::string& name) {
  const std::string prefix = HIDDEN_PREFIX;
  const std::string suffix = HIDDEN_SUFFIX;
  if (name.size() <= prefix.size() + suffix.size() ||
      name.compare(0, prefix.size(), prefix) != 0 ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string middle =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  const std::size_t dash = middle.find('-');
  const auto digits = [](const std::string& part) {
    return !part.empty() &&
           part.find_first_not_of("0123456789") == std::string::npos;
  };
  return dash != std::string::npos && digits(middle.substr(0, dash)) &&
         digits(middle.substr(dash + 1));
}

}  // namespace

int remove_left_hidden_files(const std::string& folder_name) {
  DIR* folder = ::opendir(folder_name.c_str());
  if (folder == nullptr) return 0;
  std::vector<std::string> left;
  while (const dirent* entry = ::readdir(folder)) {
    if (has_hidden_pattern(entry->d_name)) {
      left.push_back(folder_name + "/" + entry->d_name);
    }
  }
  ::closedir(folder);
  int removed = 0;
  for (const std::string& name : left) {
    struct stat status {};
    if (::lstat(name.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
        ::unlink(name.c_str()) == 0) {
      ++removed;
    }
  }
  return removed;
}

}  // namespace objcount
