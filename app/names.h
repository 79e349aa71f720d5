#pragma once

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

}  // namespace objcount
