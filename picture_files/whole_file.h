#pragma once
// A picture file's bytes, read whole for a decoder that works from memory.

#include <string>
#include <vector>

namespace objcount {

// A file opened for reading, closed however its reading ends; without
// blocking, so that a FIFO named as a picture cannot hang the run.
struct OpenFile {
  int fd;
  explicit OpenFile(const char* name);
  ~OpenFile();
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
};

// False, with `why` set, when the file cannot be opened or read; a file
// that is not a regular one is never opened.
bool read_whole_file(const char* name, std::vector<unsigned char>& bytes,
                     std::string& why);

// The file's first `size` bytes; false for a file that cannot be read or
// is shorter.
bool read_head(const char* name, unsigned char* head, std::size_t size);

}  // namespace objcount
