#pragma once

namespace objcount {

// File names are built by copying and appending into fixed buffers; every
// name the run can build fits with room to spare.
struct NameBuffers {
  char Name_prefix[7] = "";
  char Name_ext[10] = "";
  char Sample_number[10] = "";
  char Image_name[100] = "";
  char Result_name[100] = "";
};

constexpr const char* RESULT_PREFIX = "Result";

// Sets the name parts that stay the same for the whole run.
void set_fixed_names(NameBuffers& names);

// Sample_number and Image_name for sample index n: Sample<n>.bmp.
void build_image_name(NameBuffers& names, int n);

// Result_name for the current sample: Result<n>.bmp.
void build_result_name(NameBuffers& names);

}  // namespace objcount
