// The memory of an earlier picture about to be replaced is given back
// only where nothing is lost by it: a regular file under this name alone,
// all of it on disk already.

#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "scratch_folder.h"
#include "support/cached_pages.h"

namespace {

using objcount::cached_pages;
using objcount::CachedPages;
using objcount::drop_if_replaced_anyway;

constexpr std::size_t FILE_BYTES = std::size_t{1} << 20;

// A file of FILE_BYTES written through the page cache; on disk as well
// when `synced`.
void write_file(const char* name, bool synced) {
  const int fd = ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  const std::vector<char> bytes(FILE_BYTES, 'x');
  ASSERT_EQ(::write(fd, bytes.data(), bytes.size()),
            static_cast<ssize_t>(bytes.size()));
  if (synced) {
    ASSERT_EQ(::fdatasync(fd), 0);
  }
  ::close(fd);
}

std::optional<CachedPages> pages_of(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::optional<CachedPages> pages = cached_pages(fd);
  ::close(fd);
  return pages;
}

// Skips where the kernel cannot say what is cached, or where a file on
// disk keeps no clean pages in memory (a tmpfs).
void skip_unless_clean_pages_are_kept() {
  write_file("probe", true);
  const std::optional<CachedPages> pages = pages_of("probe");
  ::unlink("probe");
  if (!pages) GTEST_SKIP() << "the kernel has no cachestat(2)";
  if (pages->in_memory == 0 || pages->dirty != 0) {
    GTEST_SKIP() << "this file system keeps no clean pages in memory";
  }
}

TEST(CachedPages, AFileUnderThisNameAloneAndOnDiskIsGivenBack) {
  const objcount_test::ScratchFolder folder;
  skip_unless_clean_pages_are_kept();
  if (testing::Test::IsSkipped()) return;
  write_file("Result0.bmp", true);
  EXPECT_TRUE(drop_if_replaced_anyway("Result0.bmp"));
  EXPECT_EQ(pages_of("Result0.bmp")->in_memory, 0U);
  EXPECT_EQ(objcount_test::file_text("Result0.bmp"),
            std::string(FILE_BYTES, 'x'));
}

TEST(CachedPages, AnythingElseKeepsItsPages) {
  const objcount_test::ScratchFolder folder;
  skip_unless_clean_pages_are_kept();
  if (testing::Test::IsSkipped()) return;
  struct Case {
    const char* what;
    void (*make)();
    const char* kept;  // the file whose pages must stay, if any
  };
  const Case cases[] = {
      {"not yet on disk", [] { write_file("Result0.bmp", false); },
       "Result0.bmp"},
      {"also under another name",
       [] {
         write_file("Sample3.bmp", true);
         ASSERT_EQ(::link("Sample3.bmp", "Result0.bmp"), 0);
       },
       "Sample3.bmp"},
      {"a link to a file on disk",
       [] {
         write_file("elsewhere.bmp", true);
         ASSERT_EQ(::symlink("elsewhere.bmp", "Result0.bmp"), 0);
       },
       "elsewhere.bmp"},
      {"a pipe, which must not be waited on",
       [] { ASSERT_EQ(::mkfifo("Result0.bmp", 0644), 0); }, nullptr},
      {"absent", [] {}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const objcount_test::ScratchFolder inner;
    c.make();
    const std::optional<CachedPages> before =
        c.kept != nullptr ? pages_of(c.kept) : std::nullopt;
    EXPECT_FALSE(drop_if_replaced_anyway("Result0.bmp"));
    if (c.kept == nullptr) continue;
    const std::optional<CachedPages> after = pages_of(c.kept);
    ASSERT_TRUE(before && after);
    EXPECT_GT(after->in_memory, 0U);
    EXPECT_EQ(after->in_memory, before->in_memory);
    EXPECT_EQ(after->being_written, 0U) << "a dirty file was written out";
  }
}

}  // namespace
