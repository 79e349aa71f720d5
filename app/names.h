#pragma once

#include <string>

namespace objcount {

// Samples per run: Sample0.bmp to Sample3.bmp.
constexpr int SAMPLE_COUNT = 4;

// The file names of one sample, in fixed buffers; every name the run
// builds fits with room to spare.
struct SampleNames {
  char Image_name[100] = "";
  char Result_name[100] = "";
};

// Sample<n>.bmp and Result<n>.bmp.
SampleNames names_of_sample(int n);

// The last sample before n whose result picture sample n's file is: the
// same file now, or a symbolic link that leads to that name in the
// working folder (whether or not it is there yet); -1 for none.
int earlier_result_read_by(int n);

// The file of the run that `path` names: a sample, a result picture or a
// report, whether by its name in the working folder or by being the same
// file (a hard link included); nullptr for none.
const char* run_file_named_by(const std::string& path);

}  // namespace objcount
