#include "support/system_resources.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

namespace objcount {

namespace {

// The start of a small system file (the figures lie in its first few
// kilobytes), as text; empty when it cannot be read. Read with one call,
// since the run reads several before it starts.
std::string start_of(const std::string& file) {
  char text[8192];
  const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  const ssize_t n = ::read(fd, text, sizeof text - 1);
  ::close(fd);
  return n > 0 ? std::string(text, static_cast<std::size_t>(n)) : std::string();
}

// The number at the start of `text` (after blanks); none when there is no
// digit there, as for "max".
std::optional<std::uint64_t> number_at(const char* text) {
  while (*text == ' ' || *text == '\t') ++text;
  if (*text < '0' || *text > '9') return std::nullopt;
  return std::strtoull(text, nullptr, 10);
}

// The number after `key` at the start of a line of a /proc text of
// "Key:  N ..." lines.
std::optional<std::uint64_t> number_after(const std::string& text,
                                          const std::string& key) {
  const std::string lines = "\n" + text;
  const std::size_t at = lines.find("\n" + key);
  if (at == std::string::npos) return std::nullopt;
  return number_at(lines.c_str() + at + 1 + key.size());
}

// The figure in kB after `key` in a /proc file of "Key:  N kB" lines.
std::optional<std::uint64_t> kilobytes_after(const std::string& file,
                                             const std::string& key) {
  const std::optional<std::uint64_t> kilobytes =
      number_after(start_of(file), key);
  if (!kilobytes) return std::nullopt;
  return *kilobytes * 1024;
}

// A file holding one number; "max", or anything else, is no figure.
std::optional<std::uint64_t> number_in(const std::string& file) {
  return number_at(start_of(file).c_str());
}

std::optional<std::uint64_t> address_space_left(const std::string& status) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  const std::optional<std::uint64_t> mapped =
      kilobytes_after(status, "VmSize:");
  if (!mapped) return std::nullopt;
  return limit.rlim_cur > *mapped ? limit.rlim_cur - *mapped : 0;
}

// Limits at or above this are none (cgroup v1 writes "no limit" so).
constexpr std::uint64_t NO_CGROUP_LIMIT = std::uint64_t{1} << 62;

// The tightest room left at the folder of the process's cgroup and every
// level above it, up to `root`.
std::optional<std::uint64_t> cgroup_room(const std::string& root,
                                         std::string path,
                                         const char* limit_file,
                                         const char* usage_file) {
  std::optional<std::uint64_t> least;
  for (;;) {
    const std::string folder = root + path;
    const std::optional<std::uint64_t> limit = number_in(folder + limit_file);
    const std::optional<std::uint64_t> usage = number_in(folder + usage_file);
    if (limit && usage && *limit < NO_CGROUP_LIMIT) {
      const std::uint64_t left = *limit > *usage ? *limit - *usage : 0;
      least = least ? std::min(*least, left) : left;
    }
    if (path.empty() || path == "/") break;
    path.erase(path.find_last_of('/'));
  }
  return least;
}

// The files of one cgroup controller's limit and usage, in version 2 and
// in version 1.
struct CgroupFigure {
  const char* controller;
  const char* limit;
  const char* usage;
  const char* limit_v1;
  const char* usage_v1;
};

constexpr CgroupFigure CGROUP_MEMORY = {
    "memory", "/memory.max", "/memory.current", "/memory.limit_in_bytes",
    "/memory.usage_in_bytes"};
constexpr CgroupFigure CGROUP_PIDS = {"pids", "/pids.max", "/pids.current",
                                      "/pids.max", "/pids.current"};

// The cgroup of the process, version 2 ("0::PATH") or version 1's
// controller ("N:...controller...:PATH").
std::optional<std::uint64_t> cgroup_left(const MemoryFiles& files,
                                         const CgroupFigure& figure) {
  std::istringstream in(start_of(files.process_cgroups));
  std::string line;
  std::optional<std::uint64_t> least;
  while (std::getline(in, line)) {
    const std::size_t first = line.find(':');
    const std::size_t second = line.find(':', first + 1);
    if (first == std::string::npos || second == std::string::npos) continue;
    const std::string controllers = line.substr(first + 1, second - first - 1);
    const std::string path = line.substr(second + 1);
    std::optional<std::uint64_t> room;
    const std::string controller = figure.controller;
    if (controllers.empty()) {
      room = cgroup_room(files.cgroup_root, path, figure.limit, figure.usage);
    } else if (("," + controllers + ",").find("," + controller + ",") !=
               std::string::npos) {
      room = cgroup_room(files.cgroup_root + "/" + controller, path,
                         figure.limit_v1, figure.usage_v1);
    }
    if (room) least = least ? std::min(*least, *room) : *room;
  }
  return least;
}

// The threads of every process whose real user is `user`.
std::uint64_t threads_of_user(const std::string& processes, uid_t user) {
  std::uint64_t threads = 0;
  DIR* folder = ::opendir(processes.c_str());
  if (folder == nullptr) return 0;
  while (const dirent* entry = ::readdir(folder)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string status =
        start_of(processes + "/" + entry->d_name + "/status");
    const std::optional<std::uint64_t> real = number_after(status, "Uid:");
    if (!real || *real != user) continue;
    threads += number_after(status, "Threads:").value_or(1);
  }
  ::closedir(folder);
  return threads;
}

std::optional<std::uint64_t> user_threads_left(const std::string& processes) {
  rlimit limit{};
  const uid_t user = ::getuid();
  if (user == 0 || ::getrlimit(RLIMIT_NPROC, &limit) != 0 ||
      limit.rlim_cur == RLIM_INFINITY) {
    return std::nullopt;
  }
  const std::uint64_t there = threads_of_user(processes, user);
  return limit.rlim_cur > there ? limit.rlim_cur - there : 0;
}

}  // namespace

int processors_allowed() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) return 1;
  return std::max(1, CPU_COUNT(&allowed));
}

MemoryFigures measure_memory(const MemoryFiles& files) {
  return {kilobytes_after(files.meminfo, "MemAvailable:"),
          address_space_left(files.process_status),
          cgroup_left(files, CGROUP_MEMORY)};
}

ThreadFigures measure_threads(const MemoryFiles& files) {
  return {user_threads_left(files.processes), cgroup_left(files, CGROUP_PIDS)};
}

}  // namespace objcount
