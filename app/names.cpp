#include "app/names.h"

#include <cstdio>

namespace objcount {

namespace {

constexpr const char* SAMPLE_PREFIX = "Sample";
constexpr const char* RESULT_PREFIX = "Result";
constexpr const char* NAME_EXT = ".bmp";

}  // namespace

SampleNames names_of_sample(int n) {
  SampleNames names;
  std::snprintf(names.Image_name, sizeof names.Image_name, "%s%d%s",
                SAMPLE_PREFIX, n, NAME_EXT);
  std::snprintf(names.Result_name, sizeof names.Result_name, "%s%d%s",
                RESULT_PREFIX, n, NAME_EXT);
  return names;
}

}  // namespace objcount
