#pragma once
// A picture file's bytes, read whole for a decoder that works from memory.

#include <string>
#include <vector>

namespace objcount {

// False, with `why` set, when the file cannot be opened or read; a file
// that is not a regular one is never opened.
bool read_whole_file(const char* name, std::vector<unsigned char>& bytes,
                     std::string& why);

// The file's first `size` bytes; false for a file that cannot be read or
// is shorter.
bool read_head(const char* name, unsigned char* head, std::size_t size);

}  // namespace objcount
