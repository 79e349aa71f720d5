/*
 * Limits the number of strips by threads, picture size and table memory, never going below one.
 */
#include "analysis/common/strips.h"

namespace objcount {

int strips_for(cv::Size picture, int threads) {
  if (threads <= 1) return 1;
  const std::int64_t by_pixels =
      std::int64_t{picture.width} * picture.height / MIN_STRIP_PIXELS;
  // 1000 by 1000 pixels on 8 threads: 15 by rows, 3 by pixels, so 3 strips, not 32.
  const int most = static_cast<int>(
      std::min<std::int64_t>(picture.height / MIN_STRIP_ROWS, by_pixels));
  return std::max(1, std::min(STRIPS_PER_THREAD * threads, most));
}

int strips_for_tables(int strips, std::size_t labels,
                      std::size_t bytes_per_label) {
  // At least 1, so that zero labels do not divide by zero below.
  const std::size_t one = std::max<std::size_t>(1, labels * bytes_per_label);
  const std::size_t fit = STRIP_TABLES_BYTES / one;
  return static_cast<int>(std::max<std::size_t>(
      1, std::min<std::size_t>(static_cast<std::size_t>(strips), fit)));
}

}  // namespace objcount
