#pragma once
// What the plain floors do to a file: read it whole with read(2), and
// write bytes as a new file with write(2).

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace objcount_bench {

inline bool read_whole(const std::string& name, std::vector<char>& bytes) {
  const int in = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat status {};
  bool read_all = ::fstat(in, &status) == 0;
  if (read_all) {
    bytes.resize(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (read_all && done < bytes.size()) {
      const ssize_t n = ::read(in, bytes.data() + done, bytes.size() - done);
      read_all = n > 0;
      if (read_all) done += static_cast<std::size_t>(n);
    }
  }
  ::close(in);
  return read_all;
}

inline bool write_whole(const std::string& name,
                        const std::vector<char>& bytes) {
  const int out =
      ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(out) == 0 && done == bytes.size();
}

// Sample<n>.bmp read whole and written back as Result<n>.bmp.
inline bool copy_sample(int n) {
  const std::string digit = std::to_string(n);
  std::vector<char> bytes;
  return read_whole("Sample" + digit + ".bmp", bytes) &&
         write_whole("Result" + digit + ".bmp", bytes);
}

}  // namespace objcount_bench
