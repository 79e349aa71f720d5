#pragma once
// A path taken apart at its last slash, the one way every layer does it.
//
//   path_parts    its folder (the working folder where it names none, the
//                 root for "/x") and its last part
//   folder_part   all up to and including the last slash; empty where
//                 there is none, so that folder_part(path) + name names
//                 `name` beside `path`

#include <string>

namespace objcount {

struct PathParts {
  std::string folder;
  std::string base;
};

inline PathParts path_parts(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {".", path};
  return {slash == 0 ? "/" : path.substr(0, slash), path.substr(slash + 1)};
}

inline std::string folder_part(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace objcount
