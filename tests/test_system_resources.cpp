#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "support/system_resources.h"

namespace objcount {
namespace {

TEST(SystemResources, TheMachineHasFiguresForMemory) {
  const MemoryFigures figures = measure_memory();
  ASSERT_TRUE(figures.available.has_value());
  EXPECT_GT(*figures.available, 0U);
}

void write_file(const std::string& name, const std::string& text) {
  std::FILE* file = std::fopen(name.c_str(), "w");
  ASSERT_NE(file, nullptr) << name;
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// The tightest level of the process's memory cgroup counts, in either
// version; "max" and version 1's huge limit are no limit.
TEST(SystemResources, TheCgroupFigureIsTheTightestLevelsRoomLeft) {
  char folder_template[] = "/tmp/objcount-budget-XXXXXX";
  const std::string root = mkdtemp(folder_template);
  for (const char* folder :
       {"/v2", "/v2/a", "/v2/a/b", "/v1", "/v1/memory", "/v1/memory/x"}) {
    ASSERT_EQ(mkdir((root + folder).c_str(), 0700), 0) << folder;
  }
  write_file(root + "/meminfo", "MemTotal: 900 kB\nMemAvailable: 512 kB\n");
  write_file(root + "/v2/a/memory.max", "1000\n");
  write_file(root + "/v2/a/memory.current", "300\n");
  write_file(root + "/v2/a/b/memory.max", "max\n");
  write_file(root + "/v2/a/b/memory.current", "100\n");
  write_file(root + "/v2-cgroups", "0::/a/b\n");
  write_file(root + "/v1/memory/memory.limit_in_bytes", "5000\n");
  write_file(root + "/v1/memory/memory.usage_in_bytes", "1000\n");
  write_file(root + "/v1/memory/x/memory.limit_in_bytes",
             "9223372036854771712\n");
  write_file(root + "/v1/memory/x/memory.usage_in_bytes", "900\n");
  write_file(root + "/v1-cgroups", "5:cpu,cpuacct:/y\n4:memory:/x\n0::/\n");

  const MemoryFigures v2 =
      measure_memory({root + "/meminfo", root + "/v2-cgroups", root + "/v2"});
  EXPECT_EQ(v2.available, std::optional<std::uint64_t>(512 * 1024));
  EXPECT_EQ(v2.cgroup_left, std::optional<std::uint64_t>(700));
  const MemoryFigures v1 =
      measure_memory({root + "/meminfo", root + "/v1-cgroups", root + "/v1"});
  EXPECT_EQ(v1.cgroup_left, std::optional<std::uint64_t>(4000));
  const MemoryFigures none = measure_memory(
      {root + "/no-meminfo", root + "/no-cgroups", root + "/v2"});
  EXPECT_FALSE(none.available.has_value());
  EXPECT_FALSE(none.cgroup_left.has_value());
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace objcount
