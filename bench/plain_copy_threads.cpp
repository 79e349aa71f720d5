// The plain floor for a whole run with its pictures side by side: reads
// each of Sample0.bmp .. Sample3.bmp with read(2) and writes its bytes as
// Result0.bmp .. Result3.bmp with write(2), a thread a file, nothing else.

#include <atomic>
#include <thread>
#include <vector>

#include "plain_files.h"

int main() {
  std::atomic<bool> failed{false};
  std::vector<std::thread> threads;
  threads.reserve(4);
  for (int n = 0; n < 4; ++n) {
    threads.emplace_back([n, &failed] {
      if (!objcount_bench::copy_sample(n)) failed = true;
    });
  }
  for (std::thread& thread : threads) thread.join();
  return failed ? 1 : 0;
}
