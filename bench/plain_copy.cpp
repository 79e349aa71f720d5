// The plain floor for a whole run: reads each of Sample0.bmp .. Sample3.bmp
// with read(2) and writes its bytes as Result0.bmp .. Result3.bmp with
// write(2), one after another on one thread, nothing else.

#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool copy_file(const std::string& from, const std::string& to) {
  const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat status {};
  std::vector<char> bytes;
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
  if (!read_all) return false;
  const int out =
      ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (out < 0) return false;
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(out, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  return ::close(out) == 0 && done == bytes.size();
}

}  // namespace

int main() {
  for (int n = 0; n < 4; ++n) {
    const std::string digit = std::to_string(n);
    if (!copy_file("Sample" + digit + ".bmp", "Result" + digit + ".bmp")) {
      return 1;
    }
  }
  return 0;
}
