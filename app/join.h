#pragma once
// The parts of one run joined: a list of pictures split into parts, each
// counted with an output folder of its own, gives, joined in the parts'
// order, the reports (and the table and the summary) that one run over the
// whole list writes, each header once.
//
//   join_parts   the joined files written, replacing earlier ones

#include <string>
#include <vector>

namespace objcount {

struct JoinRequest {
  std::vector<std::string> parts;  // folders, in order
  // Where the joined files go: empty for the working folder, else ending
  // in a slash.
  std::string output;
  // The table's and the summary's names in each part, and in the output;
  // none where empty.
  std::string table;
  std::string summary;
};

// The exit status: 0 once every file is joined, 1 with one line on
// standard error saying which file could not be read or written, or which
// part's header differs from the first's.
int join_parts(const JoinRequest& request);

}  // namespace objcount
