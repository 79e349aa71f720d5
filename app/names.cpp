/*
 * Builds the names of a run's pictures, results and reports, and finds which of the run's files a
 * given path leads to. Each lookup first turns a list of paths into an index, then asks it in two
 * ways: by last part and folder, which also works for a file not yet there, and by device and
 * inode, which sees through links. Answers are places in that list, so the order in which a list
 * is filled decides which match wins. An index reflects the disk as it was when built.
 */
#include "app/names.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "report/reports.h"
#include "support/path_parts.h"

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
    // The call fails when the path is no link or nothing is there, which ends the chain. A filled
    // buffer may hold a target cut short, so it is not followed either.
    if (length <= 0 || length == static_cast<ssize_t>(sizeof target)) break;
    const std::string to(target, static_cast<std::size_t>(length));
    // A relative target counts from the folder the link is in: a link in/a.bmp to b.bmp goes on at
    // in/b.bmp.
    path = to[0] == '/' ? to : folder_part(path).append(to);
  }
  return path;
}

std::string real_folder(const std::string& folder) {
  // The resolved path is allocated by the call and must be released with free. A folder that
  // cannot be resolved gives an empty string.
  const std::unique_ptr<char, decltype(&std::free)> real(
      ::realpath(folder.c_str(), nullptr), &std::free);
  return real ? std::string(real.get()) : std::string();
}

// Whether `path` and `name` name the same place, whether or not a file is
// there.
bool names_here(const std::string& path, const std::string& name) {
  const PathParts one = path_parts(path);
  const PathParts other = path_parts(name);
  // Comparing the last parts first spares resolving folders for names that cannot match.
  if (one.base != other.base) return false;
  if (one.folder == other.folder) return true;
  const std::string folder = real_folder(one.folder);
  // Two folders that cannot be resolved both come back empty and must not pass for the same one.
  return !folder.empty() && folder == real_folder(other.folder);
}

// Files looked up at once by name and by being the same file, each path
// looked at once: a run over thousands of pictures must not stat every
// pair of them.
struct FileIndex {
  std::vector<std::string> files;
  // Several files may share a last part in different folders, hence a multimap; the values are
  // places in files.
  std::multimap<std::string, std::size_t> by_base;
  std::map<std::pair<dev_t, ino_t>, std::size_t> by_inode;
};

FileIndex index_of(std::vector<std::string> files) {
  FileIndex index;
  index.files = std::move(files);
  for (std::size_t k = 0; k < index.files.size(); ++k) {
    index.by_base.emplace(path_parts(index.files[k]).base, k);
    struct stat file {};
    if (::stat(index.files[k].c_str(), &file) == 0) {
      // An entry already there is kept, so of several names for one file the earliest place
      // stands. A file not there yet gets no entry and can be found only by name.
      index.by_inode.emplace(std::make_pair(file.st_dev, file.st_ino), k);
    }
  }
  return index;
}

// The largest value there is, so a minimum taken over places prefers a real match.
constexpr std::size_t NONE = static_cast<std::size_t>(-1);

// The first of the index's files that `path` names by name, and the one
// it is the same file as (NONE for none).
std::size_t named_by_name(const FileIndex& index, const std::string& path) {
  std::size_t found = NONE;
  const auto range = index.by_base.equal_range(path_parts(path).base);
  for (auto at = range.first; at != range.second; ++at) {
    // Only a place lower than the one found is worth the folder comparison.
    if (at->second < found && names_here(path, index.files[at->second])) {
      found = at->second;
    }
  }
  return found;
}

std::size_t same_file_as(const FileIndex& index, const std::string& path) {
  struct stat file {};
  // Symbolic links are followed here, so a link matches the file it ends at.
  if (::stat(path.c_str(), &file) != 0) return NONE;
  const auto at = index.by_inode.find(std::make_pair(file.st_dev, file.st_ino));
  return at == index.by_inode.end() ? NONE : at->second;
}

std::string first_named_by(const FileIndex& index, const std::string& path) {
  const std::size_t found =
      std::min(named_by_name(index, path), same_file_as(index, path));
  return found == NONE ? std::string() : index.files[found];
}

std::vector<std::string> written_files(
    const std::vector<SampleNames>& names,
    const std::vector<std::string>& outputs) {
  std::vector<std::string> files;
  for (const std::string& output : outputs) {
    // Outputs go in ahead of the result pictures, so they win where a path matches both.
    if (!output.empty()) files.push_back(output);
  }
  for (const SampleNames& picture : names) {
    files.push_back(picture.Result_name);
  }
  return files;
}

// Of the result pictures of `index` (picture m's at place m), the last
// before n that picture n's file is.
int earlier_result(const FileIndex& results, const SampleNames& sample, int n) {
  const char* Image_name = sample.Image_name.c_str();
  struct stat link {};
  // The link itself is examined, so one whose target does not exist yet still counts and is
  // matched by the name it leads to.
  const bool is_link = ::lstat(Image_name, &link) == 0 && S_ISLNK(link.st_mode);
  int found = -1;
  for (const std::size_t m :
       {is_link ? named_by_name(results, final_target(Image_name)) : NONE,
        same_file_as(results, Image_name)}) {
    // A picture's own result, or a later one, does not count: with n = 3 and matches at 1 and 3,
    // the answer is 1.
    if (m != NONE && static_cast<int>(m) < n) {
      found = std::max(found, static_cast<int>(m));
    }
  }
  return found;
}

}  // namespace

std::vector<int> earlier_results_read(const std::vector<SampleNames>& names) {
  std::vector<std::string> results;
  results.reserve(names.size());
  for (const SampleNames& picture : names) {
    // Place m must stay picture m's, since the places found are returned as picture numbers.
    results.push_back(picture.Result_name);
  }
  const FileIndex index = index_of(std::move(results));
  std::vector<int> earlier(names.size(), -1);
  for (std::size_t n = 0; n < names.size(); ++n) {
    earlier[n] = earlier_result(index, names[n], static_cast<int>(n));
  }
  return earlier;
}

std::vector<std::string> report_paths(const std::string& folder) {
  return {folder + COUNT_REPORT_NAME, folder + GRAVITY_REPORT_NAME};
}

std::string run_file_named_by(const std::string& path,
                              const std::vector<SampleNames>& names,
                              const std::string& folder) {
  std::vector<std::string> files = written_files(names, report_paths(folder));
  for (const SampleNames& picture : names) {
    // Added last, so a file both read and written is reported under its written name.
    files.push_back(picture.Image_name);
  }
  return first_named_by(index_of(std::move(files)), path);
}

std::string written_file_named_by(const std::vector<std::string>& paths,
                                  const std::vector<SampleNames>& names,
                                  const std::vector<std::string>& outputs,
                                  std::string& path) {
  const FileIndex index = index_of(written_files(names, outputs));
  for (const std::string& candidate : paths) {
    std::string written = first_named_by(index, candidate);
    if (!written.empty()) {
      // Set only on a match; otherwise the caller's string is left as it was.
      path = candidate;
      return written;
    }
  }
  return {};
}

SampleNames names_of_sample(int n) {
  const std::string number = std::to_string(n);
  return {SAMPLE_PREFIX + number + NAME_EXT, RESULT_PREFIX + number + NAME_EXT};
}

std::string result_named_after(const std::string& picture,
                               const char* result_extension) {
  std::string base = path_parts(picture).base;
  const std::size_t dot = base.rfind('.');
  // Only the last extension goes, and a leading dot is no extension: a.b.png becomes
  // a.b.result.png, while .bmp becomes .bmp.result.png.
  if (dot != std::string::npos && dot > 0) base.erase(dot);
  return base + ".result" + result_extension;
}

std::vector<SampleNames> names_of_run(const std::vector<std::string>& pictures,
                                      const char* result_extension,
                                      bool results_by_name,
                                      const std::string& folder) {
  std::vector<SampleNames> names;
  const std::size_t count = pictures.empty()
                                ? static_cast<std::size_t>(SAMPLE_COUNT)
                                : pictures.size();
  names.reserve(count);
  for (std::size_t n = 0; n < count; ++n) {
    SampleNames sample = names_of_sample(static_cast<int>(n));
    if (!pictures.empty()) sample.Image_name = pictures[n];
    if (results_by_name) {
      sample.Result_name =
          result_named_after(sample.Image_name, result_extension);
    } else if (std::strcmp(result_extension, NAME_EXT) != 0) {
      sample.Result_name = RESULT_PREFIX + std::to_string(n) + result_extension;
    }
    // Only the result moves into the folder; the picture is still read from where it was named.
    sample.Result_name.insert(0, folder);
    names.push_back(std::move(sample));
  }
  return names;
}

}  // namespace objcount
