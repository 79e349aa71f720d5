#pragma once

namespace objcount {

// Processes Sample0.bmp to Sample3.bmp of the working directory and returns
// the exit status: 0 after the last sample, 1 after a stop, whose one-line
// message is on standard output. Both reports are closed either way, so
// everything written to them reaches the files.
int run_batch();

}  // namespace objcount
