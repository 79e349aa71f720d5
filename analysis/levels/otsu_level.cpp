#include "analysis/levels/otsu_level.h"

#include <algorithm>
#include <cfloat>
#include <cstddef>
#include <cstdint>

namespace objcount {

namespace {

// Over every 16-bit value, from whole sums: n0 pixels of value t or less,
// s0 their sum, against n1 and s1 of the rest, sigma = n0 n1 (s0 / n0 -
// s1 / n1)^2, whose ties (an empty value between two counted ones leaves
// sigma as it was) go to the smallest t.
std::optional<int> wide_otsu_threshold(const ValueHistogram& histogram) {
  std::uint64_t pixels = 0;
  std::uint64_t sum = 0;
  int values = 0;
  for (std::size_t v = 0; v < histogram.size(); ++v) {
    pixels += histogram[v];
    sum += histogram[v] * std::uint64_t{v};
    values += histogram[v] != 0;
  }
  if (values < 2) return std::nullopt;
  std::uint64_t n0 = 0;
  std::uint64_t s0 = 0;
  double max_sigma = -1;
  int max_val = 0;
  for (std::size_t t = 0; t + 1 < histogram.size(); ++t) {
    n0 += histogram[t];
    s0 += histogram[t] * std::uint64_t{t};
    if (n0 == 0 || n0 == pixels) continue;
    const std::uint64_t n1 = pixels - n0;
    const double apart =
        static_cast<double>(s0) / static_cast<double>(n0) -
        static_cast<double>(sum - s0) / static_cast<double>(n1);
    const double sigma = static_cast<double>(n0 * n1) * apart * apart;
    if (sigma > max_sigma) {
      max_sigma = sigma;
      max_val = static_cast<int>(t);
    }
  }
  return max_val;
}

}  // namespace

std::optional<int> otsu_threshold(const ValueHistogram& histogram) {
  if (histogram.size() > 256) return wide_otsu_threshold(histogram);
  std::uint64_t pixels = 0;
  int values = 0;
  double mu = 0;
  for (int i = 0; i < static_cast<int>(histogram.size()); ++i) {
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
  for (int i = 0; i < static_cast<int>(histogram.size()); ++i) {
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
  // Above t is t + 1 or more; t is below the last value, which leaves
  // nothing above it.
  level.level = *t + 1;
  return level;
}

}  // namespace objcount
