#include "app/names.h"

#include <cstdio>

namespace objcount {

namespace {

template <std::size_t N>
void join_into(char (&buffer)[N], const char* first, const char* second,
               const char* third) {
  std::snprintf(buffer, N, "%s%s%s", first, second, third);
}

}  // namespace

void set_fixed_names(NameBuffers& names) {
  std::snprintf(names.Name_prefix, sizeof names.Name_prefix, "%s", "Sample");
  std::snprintf(names.Name_ext, sizeof names.Name_ext, "%s", ".bmp");
}

void build_image_name(NameBuffers& names, int n) {
  std::snprintf(names.Sample_number, sizeof names.Sample_number, "%d", n);
  join_into(names.Image_name, names.Name_prefix, names.Sample_number,
            names.Name_ext);
}

void build_result_name(NameBuffers& names) {
  join_into(names.Result_name, RESULT_PREFIX, names.Sample_number,
            names.Name_ext);
}

}  // namespace objcount
