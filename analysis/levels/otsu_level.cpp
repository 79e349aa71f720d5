#include "analysis/levels/otsu_level.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>

namespace objcount {

std::optional<int> otsu_threshold(const ValueHistogram& histogram) {
  std::uint64_t pixels = 0;
  int values = 0;
  double mu = 0;
  for (int i = 0; i < 256; ++i) {
    const std::uint32_t count = histogram[static_cast<std::size_t>(i)];
    pixels += count;
    values += count != 0;
    mu += i * static_cast<double>(count);
  }
  if (values < 2) return std::nullopt;
  // The same steps, in the same order and precision, as the library's own
  // computation: a level that differs from it by one in a tie would part
  // the picture elsewhere.
  const double scale = 1. / static_cast<double>(pixels);
  mu *= scale;
  double mu1 = 0;
  double q1 = 0;
  double max_sigma = 0;
  int max_val = 0;
  for (int i = 0; i < 256; ++i) {
    const double p_i = histogram[static_cast<std::size_t>(i)] * scale;
    mu1 *= q1;
    q1 += p_i;
    const double q2 = 1. - q1;
    if (std::min(q1, q2) < FLT_EPSILON || std::max(q1, q2) > 1. - FLT_EPSILON) {
      continue;
    }
    mu1 = (mu1 + i * p_i) / q1;
    const double mu2 = (mu - q1 * mu1) / q2;
    const double sigma = q1 * q2 * (mu1 - mu2) * (mu1 - mu2);
    if (sigma > max_sigma) {
      max_sigma = sigma;
      max_val = i;
    }
  }
  return max_val;
}

ObjectLevel otsu_level(const ValueHistogram& histogram, bool dark) {
  ObjectLevel level;
  level.dark = dark;
  const std::optional<int> t = otsu_threshold(histogram);
  if (!t) {
    level.nothing = true;
    return level;
  }
  // Above t is t + 1 or more; t is at most 254, since the last value
  // leaves nothing above it.
  level.level = *t + 1;
  return level;
}

}  // namespace objcount
