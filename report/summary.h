#pragma once
// The summary: one row a picture, as ImageJ's Summarize gives it, in a
// CSV file written as the table is (table.h): whole rows only, a stop
// keeping the rows of the pictures before it.
//
//   summary_row   the row of one picture

#include <cstdint>
#include <optional>
#include <string>

namespace objcount {

constexpr const char* SUMMARY_HEADER =
    "picture,count,total_area,mean_area,area_fraction,channel,level,dark,"
    "width,height\n";

struct PictureSummary {
  int count = 0;
  std::int64_t total_area = 0;  // of the regions counted
  int width = 0;
  int height = 0;
  // What the level was applied to, as the options name it.
  std::string channel;
  // The level used, after any automatic method; none where a colour range
  // took its place or the picture had nothing to separate.
  std::optional<int> level;
  bool dark = false;
};

// picture, count, total_area, mean_area (three decimals; empty for no
// region), area_fraction (the counted pixels over the picture's, six
// decimals), channel, level, dark (0 or 1), width, height.
std::string summary_row(const std::string& picture,
                        const PictureSummary& summary);

}  // namespace objcount
