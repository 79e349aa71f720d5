#pragma once
// Files of the run written under no name in the working folder and named
// only once whole, so that at every instant a name holds either the file
// it held before or the new one, complete. Naming replaces the name itself:
// a name that is a symbolic link, a hard link or a FIFO is replaced, and
// nothing is written through it.
//
// A new file is unnamed where the folder's file system can have such files
// (O_TMPFILE), and vanishes with the process however it ends, a kill
// included. Elsewhere it has a hidden name beside its final one, created
// exclusively, which is removed should the run end first: by an ending
// signal or by exit (end_naming), or when the file is discarded.
//
//   begin_new_file   a new, empty file for writing
//   name_new_file    gives it its name, replacing whatever held the name
//   discard_new_file closes it and removes what it had on disk; also when
//                    a NewFile is destroyed
//   NamingsTogether  while one exists, the end of the run waits, so an
//                    ending signal finds the namings made meanwhile all
//                    done or none begun (a kill may come between them)
//   end_naming       removes every hidden file and lets no file be named
//                    from then on; for the process's last moments
//   free_replaced    lets go of what names held before they were
//                    replaced, in a process of its own

#include <string>
#include <vector>

namespace objcount {

enum class NewFileKind {
  unnamed_where_possible,
  hidden_name,
};

struct NewFile {
  int fd = -1;              // -1: none
  std::string hidden_name;  // empty for an unnamed file

  NewFile() = default;
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();
};

// 0, or the system's error number of what failed (nothing is left then).
int begin_new_file(NewFile& file,
                   NewFileKind kind = NewFileKind::unnamed_where_possible);

// Closes the file and gives it `name` in the working folder, atomically
// replacing any file of that name. 0, or the system's error number; on a
// failure the file is discarded and the name holds what it held.
//
// Given `replaced`, what the name held is kept (a descriptor that opens
// nothing, O_PATH) rather than freed in the naming, and freed when that is
// closed: a large earlier file's blocks can then be given back later, by
// free_replaced. -1 when the name held nothing.
int name_new_file(NewFile& file, const char* name, int* replaced = nullptr);

void discard_new_file(NewFile& file);

struct NamingsTogether {
  NamingsTogether();
  ~NamingsTogether();
  NamingsTogether(const NamingsTogether&) = delete;
  NamingsTogether& operator=(const NamingsTogether&) = delete;
};

// Waits for a file being named to have its name, then removes the hidden
// files and holds every later naming for good. Returns with nothing of the
// run on disk but files already named.
void end_naming();

// Closes the descriptors name_new_file kept of what names held before.
// Giving back the blocks of large files already on disk can take longer
// than the run itself, so the last descriptors are closed in a process of
// its own, which holds nothing else of the run and ends as soon as this
// process has ended; where no process can be started, here and now.
void free_replaced(std::vector<int>& replaced);

}  // namespace objcount
