#pragma once

#include <string>
#include <vector>

#include "analysis/sample_analysis.h"
#include "picture_files/result_picture.h"

namespace objcount {

// What a run is asked for.
struct RunRequest {
  // What counts as an object.
  ObjectRule rule;
  // The table of regions and the summary of pictures; none where empty.
  std::string table;
  std::string summary;
  // As named, in order; none: Sample0.bmp to Sample3.bmp.
  std::vector<std::string> pictures;
  // A picture that cannot be counted is left out rather than a stop.
  bool keep_going = false;
  // How the result pictures are written, and whether each is named after
  // its picture.
  ResultFormat results = ResultFormat::bmp;
  bool results_by_name = false;
  // Where every output goes: empty for the working folder, else a folder
  // that is there, ending in a slash; the run locks it.
  std::string output;
};

// Processes the pictures in order in the working directory, and returns
// the exit status: 0 after the last picture, 1 after a stop, whose
// one-line message is on standard output, or, with `keep_going`, when a
// picture was left out (each said on standard error, and their number
// last). The reports, the table and the summary hold whole pictures
// either way.
int run_batch(const RunRequest& request = {});

}  // namespace objcount
