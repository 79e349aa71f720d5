#pragma once

#include "analysis/sample_analysis.h"

namespace objcount {

// Processes Sample0.bmp to Sample3.bmp of the working directory and returns
// the exit status: 0 after the last sample, 1 after a stop, whose one-line
// message is on standard output; `rule` says what counts as an object.
// Both reports are closed either way, so everything written to them
// reaches the files.
int run_batch(const ObjectRule& rule = {});

}  // namespace objcount
