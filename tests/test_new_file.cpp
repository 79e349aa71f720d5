// New files written under no name and named once whole: what a name held
// before is replaced, never written through, and nothing of a new file is
// left but under its name, however the process ends.

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scratch_folder.h"
#include "support/new_file.h"
#include "support/replaced_files.h"

// The next close of this process (linked with --wrap=close) closes the
// file and reports EIO.
bool fail_next_close = false;
// NOLINTBEGIN(bugprone-reserved-identifier): the linker's names
extern "C" int __real_close(int fd);
extern "C" int __wrap_close(int fd) {
  const int closed = __real_close(fd);
  if (!fail_next_close) return closed;
  fail_next_close = false;
  errno = EIO;
  return -1;
}
// NOLINTEND(bugprone-reserved-identifier)

// Files a test leaves open at its exit, held where the leak checker of a
// sanitized build sees them reachable.
objcount::NewFile* files_left_at_exit = nullptr;

namespace {

namespace fs = std::filesystem;
using objcount::NewFile;
using objcount::NewFileKind;
using objcount_test::file_text;

constexpr NewFileKind BOTH_KINDS[] = {NewFileKind::unnamed_where_possible,
                                      NewFileKind::hidden_name};

std::set<std::string> folder_listing() {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(".")) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

void write_text(const std::string& name, const std::string& text) {
  std::ofstream(name, std::ios::binary) << text;
}

// A new file holding `text`, not yet named.
NewFile new_file_of(NewFileKind kind, const std::string& text) {
  NewFile file;
  EXPECT_EQ(objcount::begin_new_file(file, kind), 0);
  EXPECT_EQ(::write(file.fd, text.data(), text.size()),
            static_cast<ssize_t>(text.size()));
  return file;
}

struct HeldBefore {
  const char* what;
  void (*make)();  // what "Result0.bmp" is before the new file is named
};

// Beside the name: "elsewhere.bmp", which must keep its text.
const HeldBefore HELD_BEFORE[] = {
    {"nothing", [] {}},
    {"an earlier file", [] { write_text("Result0.bmp", "earlier"); }},
    {"a symbolic link to another file",
     [] { fs::create_symlink("elsewhere.bmp", "Result0.bmp"); }},
    {"a dangling symbolic link",
     [] { fs::create_symlink("nowhere.bmp", "Result0.bmp"); }},
    {"a hard link to another file",
     [] { fs::create_hard_link("elsewhere.bmp", "Result0.bmp"); }},
    {"a FIFO", [] { ASSERT_EQ(::mkfifo("Result0.bmp", 0600), 0); }},
};

TEST(NewFile, NamingReplacesTheNameNotWhatItPointsTo) {
  for (const NewFileKind kind : BOTH_KINDS) {
    for (const HeldBefore& before : HELD_BEFORE) {
      SCOPED_TRACE(before.what);
      objcount_test::ScratchFolder folder;
      write_text("elsewhere.bmp", "elsewhere");
      before.make();
      NewFile file = new_file_of(kind, "new picture");
      ASSERT_EQ(objcount::name_new_file(file, "Result0.bmp"), 0);
      EXPECT_EQ(file.fd, -1);
      EXPECT_FALSE(fs::is_symlink("Result0.bmp"));
      EXPECT_TRUE(fs::is_regular_file("Result0.bmp"));
      EXPECT_EQ(fs::hard_link_count("Result0.bmp"), 1U);
      EXPECT_EQ(file_text("Result0.bmp"), "new picture");
      EXPECT_EQ(file_text("elsewhere.bmp"), "elsewhere");
      std::set<std::string> expected = {"Result0.bmp", "elsewhere.bmp"};
      EXPECT_EQ(folder_listing(), expected);
    }
  }
}

TEST(NewFile, ANameThatCannotBeReplacedKeepsWhatItHeldAndNothingIsLeft) {
  for (const NewFileKind kind : BOTH_KINDS) {
    objcount_test::ScratchFolder folder;
    fs::create_directory("Result0.bmp");
    write_text("Result0.bmp/inside", "kept");
    NewFile file = new_file_of(kind, "new picture");
    EXPECT_EQ(objcount::name_new_file(file, "Result0.bmp"), EISDIR);
    EXPECT_EQ(file_text("Result0.bmp/inside"), "kept");
    EXPECT_EQ(folder_listing(), std::set<std::string>{"Result0.bmp"});
  }
}

// A close that fails: the system refusing a write only then (NFS, a full
// quota). The name keeps what it held, and nothing is left.
TEST(NewFile, AFailedCloseLeavesTheNameAsItWas) {
  for (const NewFileKind kind : BOTH_KINDS) {
    objcount_test::ScratchFolder folder;
    write_text("Result0.bmp", "earlier");
    NewFile file = new_file_of(kind, "new picture");
    fail_next_close = true;
    EXPECT_EQ(objcount::name_new_file(file, "Result0.bmp"), EIO);
    fail_next_close = false;
    EXPECT_EQ(file_text("Result0.bmp"), "earlier");
    EXPECT_EQ(folder_listing(), std::set<std::string>{"Result0.bmp"});
  }
}

TEST(NewFile, UntilNamedItIsUnnamedOrHiddenAndDiscardingLeavesNothing) {
  {
    objcount_test::ScratchFolder folder;
    NewFile file = new_file_of(NewFileKind::unnamed_where_possible, "x");
    EXPECT_TRUE(folder_listing().empty());
    EXPECT_TRUE(file.hidden_name.empty());
  }
  {
    objcount_test::ScratchFolder folder;
    {
      NewFile file = new_file_of(NewFileKind::hidden_name, "x");
      ASSERT_EQ(folder_listing().size(), 1U);
      EXPECT_EQ(folder_listing().begin()->front(), '.');
      NewFile moved = std::move(file);
      EXPECT_EQ(folder_listing().size(), 1U);
    }
    EXPECT_TRUE(folder_listing().empty());
  }
}

// What a name held is held past the naming, then let go of: here, the
// descriptors are closed at once, whether or not a process of its own
// frees the files.
TEST(NewFile, WhatANameHeldIsKeptUntilLetGo) {
  objcount_test::ScratchFolder folder;
  write_text("Result0.bmp", "earlier");
  NewFile file = new_file_of(NewFileKind::unnamed_where_possible, "new");
  objcount::HeldFile before = objcount::hold_named_file("Result0.bmp");
  const int replaced = before.fd;
  ASSERT_GE(replaced, 0);
  ASSERT_EQ(objcount::name_new_file(file, "Result0.bmp"), 0);
  struct stat kept {};
  ASSERT_EQ(::fstat(replaced, &kept), 0);
  EXPECT_EQ(kept.st_nlink, 0U);  // no name holds it any more
  EXPECT_EQ(kept.st_size, 7);
  objcount::ReplacedFiles all;
  objcount::keep_replaced(all, std::move(before));
  objcount::let_go_when_run_ends(all);
  EXPECT_TRUE(all.held.empty());
  EXPECT_EQ(::fcntl(replaced, F_GETFD), -1);
  EXPECT_EQ(file_text("Result0.bmp"), "new");
  EXPECT_LT(objcount::hold_named_file("Result9.bmp").fd, 0);
}

// Whether any process has open the file `kept` describes, once no name
// holds it.
bool held_anywhere(const struct stat& kept) {
  std::error_code error;
  const fs::directory_iterator end;
  for (fs::directory_iterator process("/proc", error); !error && process != end;
       process.increment(error)) {
    std::error_code gone;
    for (fs::directory_iterator fd(process->path() / "fd", gone);
         !gone && fd != end; fd.increment(gone)) {
      struct stat held {};
      if (::stat(fd->path().c_str(), &held) == 0 &&
          held.st_dev == kept.st_dev && held.st_ino == kept.st_ino &&
          held.st_nlink == 0 && held.st_size == kept.st_size) {
        return true;
      }
    }
  }
  return false;
}

// Whether this process has open the file `kept` describes.
bool held_here(const struct stat& kept) {
  for (const auto& fd : fs::directory_iterator("/proc/self/fd")) {
    struct stat held {};
    if (::stat(fd.path().c_str(), &held) == 0 && held.st_dev == kept.st_dev &&
        held.st_ino == kept.st_ino) {
      return true;
    }
  }
  return false;
}

// Several names replaced, their descriptors in any order, in a process of
// its own that then lets go of them: it holds none of them from then on,
// something else holds each while it lives, and once it has ended no
// process holds any for more than a moment, so the blocks come back.
TEST(NewFile, WhatNamesHeldIsGivenBackOnceTheProcessHasEnded) {
  objcount_test::ScratchFolder folder;
  std::vector<struct stat> earlier;
  for (const char* name : {"Result2.bmp", "Result0.bmp", "Result1.bmp"}) {
    write_text(name, std::string(1000 + earlier.size(), 'x'));
    earlier.emplace_back();
    ASSERT_EQ(::stat(name, &earlier.back()), 0);
  }
  int let_go[2];
  int freed[2];
  ASSERT_EQ(::pipe(let_go), 0);
  ASSERT_EQ(::pipe(freed), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(let_go[1]);
    ::close(freed[0]);
    objcount::ReplacedFiles replaced;
    for (const char* name : {"Result2.bmp", "Result0.bmp", "Result1.bmp"}) {
      NewFile file = new_file_of(NewFileKind::unnamed_where_possible, "new");
      objcount::HeldFile before = objcount::hold_named_file(name);
      if (objcount::name_new_file(file, name) != 0) ::_exit(2);
      objcount::keep_replaced(replaced, std::move(before));
    }
    objcount::let_go_when_run_ends(replaced);
    bool all_let_go = replaced.held.empty();
    for (const struct stat& file : earlier) all_let_go &= !held_here(file);
    const char done = all_let_go ? 'y' : 'n';
    if (::write(freed[1], &done, 1) != 1) ::_exit(3);
    char nothing = 0;
    while (::read(let_go[0], &nothing, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(let_go[0]);
  ::close(freed[1]);
  char done = 0;
  ASSERT_EQ(::read(freed[0], &done, 1), 1);
  EXPECT_EQ(done, 'y') << "the process still holds what the names held";
  for (const struct stat& file : earlier) {
    EXPECT_TRUE(held_anywhere(file)) << "inode " << file.st_ino;
  }
  ::close(let_go[1]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ::close(freed[0]);
  const auto give_up =
      std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (const struct stat& file : earlier) {
    while (held_anywhere(file) && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_FALSE(held_anywhere(file)) << "inode " << file.st_ino;
  }
  EXPECT_EQ(file_text("Result0.bmp"), "new");
}

// The process ends through exit or quick_exit with hidden files still
// being written: none is left.
TEST(NewFile, AnExitLeavesNoHiddenFile) {
  for (const bool quick : {false, true}) {
    objcount_test::ScratchFolder folder;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      // Left unnamed and never discarded: exit runs no destructor of these.
      files_left_at_exit = new NewFile[2];
      NewFile* files = files_left_at_exit;
      for (int k = 0; k < 2; ++k) {
        if (objcount::begin_new_file(files[k], NewFileKind::hidden_name) != 0) {
          ::_exit(2);
        }
      }
      if (folder_listing().size() != 2) ::_exit(3);
      if (quick) std::quick_exit(0);
      std::exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(folder_listing().empty()) << *folder_listing().begin();
  }
}

}  // namespace
