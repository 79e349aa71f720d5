// The plain floor for a whole run: reads each of Sample0.bmp .. Sample3.bmp
// with read(2) and writes its bytes as Result0.bmp .. Result3.bmp with
// write(2), one after another on one thread, nothing else.

#include "plain_files.h"

int main() {
  for (int n = 0; n < 4; ++n) {
    if (!objcount_bench::copy_sample(n)) return 1;
  }
  return 0;
}
