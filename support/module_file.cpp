/*
 * Locates a module from the running program's own path, then loads it and looks up one symbol in
 * it.
 */
#include "support/module_file.h"

#include <climits>

#include <dlfcn.h>
#include <unistd.h>

#ifndef OBJCOUNT_MODULE_DIR
#error "the build defines OBJCOUNT_MODULE_DIR, relative to the program's folder"
#endif

namespace objcount {

namespace {

std::string program_folder() {
  char path[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return {};
  const std::string program(path, static_cast<std::size_t>(length));
  return program.substr(0, program.rfind('/'));
}

bool exists(const std::string& file) {
  return ::access(file.c_str(), R_OK) == 0;
}

}  // namespace

std::string module_file(const char* name) {
  const std::string folder = program_folder();
  if (folder.empty()) return {};
  // The program's own folder is tried first, so a module there wins over one in
  // OBJCOUNT_MODULE_DIR; a file that cannot be read counts as absent.
  for (const std::string& candidate :
       {folder + "/" + name, folder + "/" OBJCOUNT_MODULE_DIR "/" + name}) {
    if (exists(candidate)) return candidate;
  }
  return {};
}

void* module_entry(const char* file_name, const char* entry,
                   std::string& error) {
  const std::string file = module_file(file_name);
  if (file.empty()) {
    error = std::string(file_name) + " is not installed beside objcount";
    return nullptr;
  }
  // Kept open for the rest of the run.
  void* module = ::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
  // RTLD_NOW makes unresolved functions fail here, with a reason, rather than at a later call.
  if (module == nullptr) {
    error = ::dlerror();
    return nullptr;
  }
  void* found = ::dlsym(module, entry);
  if (found == nullptr) error = ::dlerror();
  return found;
}

}  // namespace objcount
