#include "app/names.h"

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "report/reports.h"

namespace objcount {

namespace {

constexpr const char* SAMPLE_PREFIX = "Sample";
constexpr const char* RESULT_PREFIX = "Result";
constexpr const char* NAME_EXT = ".bmp";

// Symbolic links followed at most this many times, as the system does.
constexpr int MOST_LINKS = 40;

// The path that `path` finally leads to through symbolic links, whether or
// not anything is there.
std::string final_target(std::string path) {
  for (int hop = 0; hop < MOST_LINKS; ++hop) {
    char target[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), target, sizeof target);
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) break;
    const std::string to(target, static_cast<std::size_t>(length));
    const std::size_t slash = path.rfind('/');
    if (to[0] == '/' || slash == std::string::npos) {
      path = to;
    } else {
      path.resize(slash + 1);
      path += to;
    }
  }
  return path;
}

std::string real_folder(const std::string& folder) {
  const std::unique_ptr<char, decltype(&std::free)> real(
      ::realpath(folder.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// Whether `path` names `name` in the working folder.
bool names_here(const std::string& path, const char* name) {
  const std::size_t slash = path.rfind('/');
  const std::string base =
      slash == std::string::npos ? path : path.substr(slash + 1);
  if (base != name) return false;
  if (slash == std::string::npos) return true;
  const std::string folder =
      real_folder(slash == 0 ? "/" : path.substr(0, slash));
  return !folder.empty() && folder == real_folder(".");
}

bool same_file(const char* one, const char* other) {
  struct stat a {};
  struct stat b {};
  return ::stat(one, &a) == 0 && ::stat(other, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int earlier_result_read_by(int n) {
  const SampleNames sample = names_of_sample(n);
  struct stat link {};
  const bool is_link =
      ::lstat(sample.Image_name, &link) == 0 && S_ISLNK(link.st_mode);
  const std::string target = is_link ? final_target(sample.Image_name) : "";
  for (int m = n - 1; m >= 0; --m) {
    const SampleNames result = names_of_sample(m);
    if ((is_link && names_here(target, result.Result_name)) ||
        same_file(sample.Image_name, result.Result_name)) {
      return m;
    }
  }
  return -1;
}

const char* run_file_named_by(const std::string& path) {
  // Kept for the run: the name returned points into them.
  static const std::array<SampleNames, SAMPLE_COUNT> samples = [] {
    std::array<SampleNames, SAMPLE_COUNT> names;
    for (int n = 0; n < SAMPLE_COUNT; ++n) {
      names[static_cast<std::size_t>(n)] = names_of_sample(n);
    }
    return names;
  }();
  std::vector<const char*> files = {COUNT_REPORT_NAME, GRAVITY_REPORT_NAME};
  for (const SampleNames& sample : samples) {
    files.push_back(sample.Image_name);
    files.push_back(sample.Result_name);
  }
  for (const char* file : files) {
    if (names_here(path, file) || same_file(path.c_str(), file)) return file;
  }
  return nullptr;
}

SampleNames names_of_sample(int n) {
  SampleNames names;
  std::snprintf(names.Image_name, sizeof names.Image_name, "%s%d%s",
                SAMPLE_PREFIX, n, NAME_EXT);
  std::snprintf(names.Result_name, sizeof names.Result_name, "%s%d%s",
                RESULT_PREFIX, n, NAME_EXT);
  return names;
}

}  // namespace objcount
