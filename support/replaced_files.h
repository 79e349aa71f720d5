#pragma once
// What the names of a run's files held before the run replaced them. A
// large earlier picture's blocks are given back to the file system only
// when nothing holds the file any more, which can take longer than the run
// itself; so each is held (a descriptor that opens nothing, O_PATH) while
// its name is replaced, and let go of once the run is over, in a process
// of its own.
//
//   HeldFile             what a name holds, held; closed when dropped
//   hold_named_file      what `name` holds now, if anything
//   ReplacedFiles        the files held past their names; let go of here
//                        and now when dropped
//   keep_replaced        adds one
//   let_go_now           closes them all here and now: their blocks are
//                        needed (a full disk)
//   let_go_when_run_ends hands them to a process that holds nothing else of
//                        the run and ends once this process has ended;
//                        here and now where no process can be started

#include <vector>

namespace objcount {

struct HeldFile {
  int fd = -1;  // -1: nothing held
  HeldFile() = default;
  explicit HeldFile(int held) : fd(held) {}
  HeldFile(HeldFile&& other) noexcept;
  HeldFile& operator=(HeldFile&& other) noexcept;
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;
  ~HeldFile();
};

HeldFile hold_named_file(const char* name);

struct ReplacedFiles {
  std::vector<HeldFile> held;
  ReplacedFiles() = default;
  ReplacedFiles(const ReplacedFiles&) = delete;
  ReplacedFiles& operator=(const ReplacedFiles&) = delete;
  ~ReplacedFiles() = default;
};

void keep_replaced(ReplacedFiles& files, HeldFile&& file);
void let_go_now(ReplacedFiles& files);
void let_go_when_run_ends(ReplacedFiles& files);

}  // namespace objcount
