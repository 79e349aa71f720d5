#pragma once

#include <string>
#include <vector>

#include "analysis/sample_analysis.h"
#include "picture_files/result_picture.h"

namespace objcount {

// Processes `pictures` in order, or Sample0.bmp to Sample3.bmp of the
// working directory where none is named, and returns the exit status: 0
// after the last picture, 1 after a stop, whose one-line message is on
// standard output, or, with `keep_going`, when a picture was left out
// (each said on standard error, and their number last); `rule` says what
// counts as an object, `table` names the table of regions and `summary`
// the summary of pictures (none where empty), and `results` how the
// result pictures are written. The reports, the table and the summary hold
// whole pictures either way.
int run_batch(const ObjectRule& rule = {}, const std::string& table = {},
              const std::vector<std::string>& pictures = {},
              bool keep_going = false, const std::string& summary = {},
              ResultFormat results = ResultFormat::bmp);

}  // namespace objcount
