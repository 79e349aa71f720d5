// Preloaded into the program: pthread_create fails with EAGAIN, as it does
// when a process limit that other programs share runs out. With
// OBJCOUNT_TEST_THREADS_FROM=K, every thread from the K-th made on (1 up)
// fails; with OBJCOUNT_TEST_THREAD_ONLY=K, only the K-th.

#include <atomic>
#include <cerrno>
#include <cstdlib>

#include <dlfcn.h>
#include <pthread.h>

namespace {

std::atomic<long> made{0};

long setting(const char* name) {
  const char* value = std::getenv(name);
  return value == nullptr ? 0 : std::atol(value);
}

}  // namespace

// The library's own name, its parameters named as here.
// NOLINTBEGIN(readability-inconsistent-declaration-parameter-name)
extern "C" int pthread_create(pthread_t* thread,
                              const pthread_attr_t* attributes,
                              void* (*body)(void*), void* argument) {
  using Create =
      int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
  static const auto real =
      reinterpret_cast<Create>(dlsym(RTLD_NEXT, "pthread_create"));
  static const long from = setting("OBJCOUNT_TEST_THREADS_FROM");
  static const long only = setting("OBJCOUNT_TEST_THREAD_ONLY");
  const long k = ++made;
  if ((from > 0 && k >= from) || k == only) return EAGAIN;
  return real(thread, attributes, body, argument);
}
// NOLINTEND(readability-inconsistent-declaration-parameter-name)
