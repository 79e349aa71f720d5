/*
 * Makes a temporary folder and works in it until the object is destroyed, then goes back and
 * deletes it with its contents; file_text reads a whole file.
 */
#pragma once
// A fresh temporary folder that is the working directory for one test.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

namespace objcount_test {

struct ScratchFolder {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::path path;

  ScratchFolder() {
    // mkdtemp writes the chosen name over the X's, so the string must be writable.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "objcount-test-XXXXXX")
            .string();
    path = ::mkdtemp(pattern.data());
    std::filesystem::current_path(path);
  }
  ~ScratchFolder() {
    // Left before it is removed, so the process never stands in a deleted folder.
    std::filesystem::current_path(previous);
    std::filesystem::remove_all(path);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// A file that cannot be opened gives an empty text.
inline std::string file_text(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace objcount_test
