/*
 * Joins the output files that several parts of one run left in their folders. For each file name
 * the parts' texts are read in the order given and gathered in one string, which is written to the
 * output folder only once every part has been read and its header checked. The first failure
 * prints one line and ends the join, so the files after it are not attempted.
 */
#include "app/join.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>

#include "report/reports.h"
#include "support/growing_file.h"

namespace objcount {

namespace {

struct Joined {
  std::string name;  // in each part, and in the output folder
  bool has_header;   // a first line that every part holds alike
};

std::optional<std::string> whole_text(const std::string& path) {
  // Cleared so that an earlier call's error is not reported for this file; where it stays 0 on
  // failure, join_texts reports EIO.
  errno = 0;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  std::ostringstream text;
  text << file.rdbuf();
  if (file.bad()) return std::nullopt;
  return text.str();
}

std::string header_of(const std::string& text) {
  const std::size_t end = text.find('\n');
  return end == std::string::npos ? text : text.substr(0, end + 1);
}

// The folder's name must not be empty, since its last character is read.
std::string part_path(const std::string& part, const std::string& name) {
  return part.back() == '/' ? part + name : part + "/" + name;
}

// The parts' texts one after another, the header of the first alone.
bool join_texts(const JoinRequest& request, const Joined& joined,
                std::string& text) {
  std::string header;
  for (std::size_t k = 0; k < request.parts.size(); ++k) {
    const std::string path = part_path(request.parts[k], joined.name);
    const std::optional<std::string> part = whole_text(path);
    if (!part) {
      std::fprintf(stderr, "objcount: %s: %s\n", path.c_str(),
                   std::strerror(errno != 0 ? errno : EIO));
      return false;
    }
    if (!joined.has_header) {
      text += *part;
      continue;
    }
    if (k == 0) {
      header = header_of(*part);
      // The first part goes in whole, header included: "a,b\n1\n" and "a,b\n2\n" give
      // "a,b\n1\n2\n".
      text += *part;
    } else if (header_of(*part) != header) {
      std::fprintf(stderr,
                   "objcount: %s: its header is not that of %s; parts of "
                   "one run are joined\n",
                   path.c_str(),
                   part_path(request.parts[0], joined.name).c_str());
      return false;
    } else {
      text += part->substr(header.size());
    }
  }
  return true;
}

bool write_joined(const JoinRequest& request, const Joined& joined) {
  std::string text;
  if (!join_texts(request, joined, text)) return false;
  // Plain concatenation, so an output folder has to end in a slash already.
  const std::string path = request.output + joined.name;
  GrowingFile file;
  bool text_refused = false;
  if (const int error = write_pending(file, path, text, text_refused)) {
    std::fprintf(stderr, "objcount: %s: %s\n", path.c_str(),
                 std::strerror(error));
    return false;
  }
  return true;
}

}  // namespace

int join_parts(const JoinRequest& request) {
  std::vector<Joined> files = {{COUNT_REPORT_NAME, true},
                               {GRAVITY_REPORT_NAME, false}};
  if (!request.table.empty()) files.push_back({request.table, true});
  if (!request.summary.empty()) files.push_back({request.summary, true});
  for (const Joined& joined : files) {
    if (!write_joined(request, joined)) return 1;
  }
  return 0;
}

}  // namespace objcount
