#pragma once

#include <string>

#include "analysis/sample_analysis.h"

namespace objcount {

// Processes Sample0.bmp to Sample3.bmp of the working directory and returns
// the exit status: 0 after the last sample, 1 after a stop, whose one-line
// message is on standard output; `rule` says what counts as an object,
// and `table` names the table of regions (none where empty). The reports
// and the table hold whole samples either way.
int run_batch(const ObjectRule& rule = {}, const std::string& table = {});

}  // namespace objcount
