#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>

#include "support/system_resources.h"

namespace objcount {
namespace {

// The machine's own figure, in bytes: at most all its memory, and no less
// than half of what is free outright (the kernel keeps a little back).
TEST(SystemResources, TheMachineHasFiguresForMemory) {
  const MemoryFigures figures = measure_memory();
  struct sysinfo machine {};
  ASSERT_EQ(::sysinfo(&machine), 0);
  const std::uint64_t unit = machine.mem_unit;
  ASSERT_TRUE(figures.available.has_value());
  EXPECT_LE(*figures.available, machine.totalram * unit);
  EXPECT_GE(*figures.available, machine.freeram * unit / 2);
}

void write_file(const std::string& name, const std::string& text) {
  std::FILE* file = std::fopen(name.c_str(), "w");
  ASSERT_NE(file, nullptr) << name;
  std::fputs(text.c_str(), file);
  std::fclose(file);
}

// A made-up tree of system files, removed when it goes.
struct FakeTree {
  std::string root;
  explicit FakeTree(std::initializer_list<const char*> folders) {
    char folder_template[] = "/tmp/objcount-system-XXXXXX";
    root = mkdtemp(folder_template);
    for (const char* folder : folders) {
      EXPECT_EQ(mkdir((root + folder).c_str(), 0700), 0) << folder;
    }
  }
  ~FakeTree() { std::filesystem::remove_all(root); }
  FakeTree(const FakeTree&) = delete;
  FakeTree& operator=(const FakeTree&) = delete;
  void file(const std::string& name, const std::string& text) const {
    write_file(root + name, text);
  }
};

// The tightest level of the process's memory cgroup counts, in either
// version; "max" and version 1's huge limit are no limit.
TEST(SystemResources, TheCgroupFigureIsTheTightestLevelsRoomLeft) {
  const FakeTree tree(
      {"/v2", "/v2/a", "/v2/a/b", "/v1", "/v1/memory", "/v1/memory/x"});
  const std::string& root = tree.root;
  tree.file("/meminfo", "MemTotal: 900 kB\nMemAvailable: 512 kB\n");
  tree.file("/v2/a/memory.max", "1000\n");
  tree.file("/v2/a/memory.current", "300\n");
  tree.file("/v2/a/b/memory.max", "max\n");
  tree.file("/v2/a/b/memory.current", "100\n");
  tree.file("/v2-cgroups", "0::/a/b\n");
  tree.file("/v1/memory/memory.limit_in_bytes", "5000\n");
  tree.file("/v1/memory/memory.usage_in_bytes", "1000\n");
  tree.file("/v1/memory/x/memory.limit_in_bytes", "9223372036854771712\n");
  tree.file("/v1/memory/x/memory.usage_in_bytes", "900\n");
  tree.file("/v1-cgroups", "5:cpu,cpuacct:/y\n4:memory:/x\n0::/\n");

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
}

// The pids cgroup's room, in either version, as for memory; the user's
// process limit is tried where it binds (tests/e2e/threads.sh).
TEST(SystemResources, TheThreadFigureIsTheTightestPidsLevelsRoomLeft) {
  const FakeTree tree(
      {"/v2", "/v2/a", "/v2/a/b", "/v1", "/v1/pids", "/v1/pids/x"});
  tree.file("/v2/a/pids.max", "40\n");
  tree.file("/v2/a/pids.current", "31\n");
  tree.file("/v2/a/b/pids.max", "max\n");
  tree.file("/v2/a/b/pids.current", "3\n");
  tree.file("/v2-cgroups", "0::/a/b\n");
  tree.file("/v1/pids/x/pids.max", "12\n");
  tree.file("/v1/pids/x/pids.current", "5\n");
  tree.file("/v1-cgroups", "4:memory:/y\n8:pids:/x\n0::/\n");

  MemoryFiles v2;
  v2.process_cgroups = tree.root + "/v2-cgroups";
  v2.cgroup_root = tree.root + "/v2";
  EXPECT_EQ(measure_threads(v2).cgroup_left, std::optional<std::uint64_t>(9));
  MemoryFiles v1;
  v1.process_cgroups = tree.root + "/v1-cgroups";
  v1.cgroup_root = tree.root + "/v1";
  EXPECT_EQ(measure_threads(v1).cgroup_left, std::optional<std::uint64_t>(7));
  MemoryFiles none;
  none.process_cgroups = tree.root + "/no-cgroups";
  EXPECT_FALSE(measure_threads(none).cgroup_left.has_value());
}

}  // namespace
}  // namespace objcount
