// A growing file holds whole pieces only: a piece the disk cannot take is
// cut off again, and where even that fails, it is cut off before the next
// piece, however much shorter the next one is. The test wraps the write
// and the cut.
#include <cerrno>
#include <cstring>
#include <string>

#include <gtest/gtest.h>
#include <sys/uio.h>
#include <unistd.h>

#include "scratch_folder.h"
#include "support/growing_file.h"

namespace {

// Armed, the next write takes half its bytes and the one after fails; the
// next cut fails.
bool tear_next_write = false;
bool fail_next_cut = false;
int writes_since_armed = 0;

}  // namespace

// NOLINTBEGIN(bugprone-reserved-identifier)
extern "C" ssize_t __real_writev(int fd, const iovec* pieces, int count);
extern "C" ssize_t __wrap_writev(int fd, const iovec* pieces, int count) {
  if (!tear_next_write || count != 1) {
    return __real_writev(fd, pieces, count);
  }
  if (writes_since_armed++ == 0) {
    const iovec half = {pieces[0].iov_base, pieces[0].iov_len / 2};
    return __real_writev(fd, &half, 1);
  }
  tear_next_write = false;
  errno = ENOSPC;
  return -1;
}

extern "C" int __real_ftruncate(int fd, off_t size);
extern "C" int __wrap_ftruncate(int fd, off_t size) {
  if (!fail_next_cut) return __real_ftruncate(fd, size);
  fail_next_cut = false;
  errno = EIO;
  return -1;
}
// NOLINTEND(bugprone-reserved-identifier)

namespace {

TEST(GrowingFile, APieceCutShortIsCutOffBeforeTheNextEvenWhereTheCutFailed) {
  for (const bool cut_fails : {false, true}) {
    SCOPED_TRACE(cut_fails ? "the cut fails" : "the cut works");
    objcount_test::ScratchFolder folder;
    objcount::GrowingFile file;
    bool refused = false;
    ASSERT_EQ(
        objcount::start_growing_file(file, "grows.txt", "header\n", refused),
        0);
    tear_next_write = true;
    writes_since_armed = 0;
    fail_next_cut = cut_fails;
    EXPECT_EQ(objcount::append_to_file(
                  file, "a long piece the disk takes only half of\n"),
              ENOSPC);
    EXPECT_EQ(objcount::append_to_file(file, "short\n"), 0);
    EXPECT_EQ(objcount_test::file_text("grows.txt"), "header\nshort\n");
  }
}

}  // namespace
