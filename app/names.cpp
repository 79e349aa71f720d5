#include "app/names.h"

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

// A path's folder (the working folder where it has none) and its last
// part.
struct PathParts {
  std::string folder;
  std::string base;
};

PathParts parts_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

// Whether `path` and `name` name the same place, whether or not a file is
// there.
bool names_here(const std::string& path, const std::string& name) {
  const PathParts one = parts_of(path);
  const PathParts other = parts_of(name);
  if (one.base != other.base) return false;
  if (one.folder == other.folder) return true;
  const std::string folder = real_folder(one.folder);
  return !folder.empty() && folder == real_folder(other.folder);
}

bool same_file(const char* one, const char* other) {
  struct stat a {};
  struct stat b {};
  return ::stat(one, &a) == 0 && ::stat(other, &b) == 0 &&
         a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

int earlier_result_read_by(const std::vector<SampleNames>& names, int n) {
  const SampleNames& sample = names[static_cast<std::size_t>(n)];
  const char* Image_name = sample.Image_name.c_str();
  struct stat link {};
  const bool is_link = ::lstat(Image_name, &link) == 0 && S_ISLNK(link.st_mode);
  const std::string target = is_link ? final_target(Image_name) : "";
  for (int m = n - 1; m >= 0; --m) {
    const std::string& Result_name =
        names[static_cast<std::size_t>(m)].Result_name;
    if ((is_link && names_here(target, Result_name)) ||
        same_file(Image_name, Result_name.c_str())) {
      return m;
    }
  }
  return -1;
}

namespace {

std::string first_named_by(const std::string& path,
                           const std::vector<std::string>& files) {
  for (const std::string& file : files) {
    if (names_here(path, file) || same_file(path.c_str(), file.c_str())) {
      return file;
    }
  }
  return {};
}

std::vector<std::string> written_files(const std::vector<SampleNames>& names) {
  std::vector<std::string> files = {COUNT_REPORT_NAME, GRAVITY_REPORT_NAME};
  for (const SampleNames& picture : names) {
    files.push_back(picture.Result_name);
  }
  return files;
}

}  // namespace

std::string run_file_named_by(const std::string& path,
                              const std::vector<SampleNames>& names) {
  std::vector<std::string> files = written_files(names);
  for (const SampleNames& picture : names) {
    files.push_back(picture.Image_name);
  }
  return first_named_by(path, files);
}

std::string written_file_named_by(const std::string& path,
                                  const std::vector<SampleNames>& names,
                                  const std::string& table) {
  std::vector<std::string> files = written_files(names);
  if (!table.empty()) files.push_back(table);
  return first_named_by(path, files);
}

SampleNames names_of_sample(int n) {
  const std::string number = std::to_string(n);
  return {SAMPLE_PREFIX + number + NAME_EXT, RESULT_PREFIX + number + NAME_EXT};
}

std::vector<SampleNames> names_of_run(
    const std::vector<std::string>& pictures) {
  std::vector<SampleNames> names;
  if (pictures.empty()) {
    for (int n = 0; n < SAMPLE_COUNT; ++n) names.push_back(names_of_sample(n));
    return names;
  }
  names.reserve(pictures.size());
  for (const std::string& picture : pictures) {
    names.push_back(
        {picture, names_of_sample(static_cast<int>(names.size())).Result_name});
  }
  return names;
}

}  // namespace objcount
