#pragma once
// What a run makes sure of about its process before it starts, and the
// one run a folder may have at a time.
//
//   open_missing_standard_descriptors
//                        standard input, output or error closed at the
//                        start is opened on /dev/null, so that no file of
//                        the run takes its number (a report opened as
//                        descriptor 2 would take the program's messages)
//   take_working_folder  an advisory lock (flock) on the working folder's
//                        own descriptor, held until the process ends. No
//                        file is added

namespace objcount {

void open_missing_standard_descriptors();

enum class FolderLock {
  taken,
  // Another process holds it.
  held_elsewhere,
  // The folder cannot be opened to be locked: one the user may write to but
  // not read (mode 0733). errno says why.
  cannot_be_opened,
  // The file system has no locks: the run goes on unlocked.
  no_locks_here,
};

FolderLock take_working_folder(const char* folder = ".");

}  // namespace objcount
