#pragma once
// Files of the run written under no name, in the folder of their name, and
// named only once whole, so that at every instant a name holds either the file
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
//   remove_left_hidden_files
//                    removes the hidden files of runs that were killed
//                    before they could, for a run that holds the folder's
//                    lock (no other run is writing there then)

#include <string>

namespace objcount {

enum class NewFileKind {
  unnamed_where_possible,
  hidden_name,
};

struct NewFile {
  int fd = -1;               // -1: none
  std::string hidden_name;   // empty for an unnamed file
  std::string folder = ".";  // where it is made, and will be named

  NewFile() = default;
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;
  ~NewFile();
};

// 0, or the system's error number of what failed (nothing is left then).
// The file is made in `folder`, the folder of the name it will be given.
int begin_new_file(NewFile& file,
                   NewFileKind kind = NewFileKind::unnamed_where_possible,
                   const std::string& folder = ".");

// Closes the file and gives it `name` in its folder, atomically
// replacing any file of that name. 0, or the system's error number; on a
// failure the file is discarded and the name holds what it held.
int name_new_file(NewFile& file, const char* name);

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

// The number of files removed. Only regular files whose names follow the
// program's own pattern, .objcount-PID-N.part, are touched.
int remove_left_hidden_files(const std::string& folder = ".");

}  // namespace objcount
