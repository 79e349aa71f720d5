#include "analysis/common/stain_amounts.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <vector>

#include "analysis/common/pixel_layout.h"

namespace objcount {

namespace {

// The inverse of the stain vectors (0.65, 0.70, 0.29) for hematoxylin,
// (0.07, 0.99, 0.11) for eosin and (0.27, 0.57, 0.78) for DAB, each the
// optical densities of red, green and blue that a unit of the stain
// gives: a column turns a pixel's densities into one stain's, to the last
// bit as scikit-image has it.
constexpr double HED_FROM_RGB[3][3] = {
    {0x1.e0c37a053b84dp+0, -0x1.01f73afa7905ap+0, -0x1.1cbb3667e94d7p-1},
    {-0x1.0df59cbcafdf6p-4, 0x1.227db08fa9f88p+0, -0x1.158c73e80817dp-3},
    {-0x1.342d33b262fc7p-1, -0x1.ebf1b27084584p-2, 0x1.92d6aafa763f2p+0}};

// The largest component of 8- and of 16-bit pictures.
constexpr double FULL_SCALE = 255;
constexpr double WIDE_FULL_SCALE = 65535;
constexpr double LEAST_TRANSMITTANCE = 1e-6;

double optical_density(int component, double full_scale = FULL_SCALE) {
  return -std::log10(std::max(component / full_scale, LEAST_TRANSMITTANCE));
}

// The amount shown for a stain density c of 0 or more.
int amount_of_density(double c, double full_scale = FULL_SCALE) {
  return static_cast<int>(
      std::floor(full_scale * (1 - std::pow(10.0, -c)) + 0.5));
}

// The least density of 0 or more whose amount is `amount`, found among
// the doubles themselves, which for positive values are ordered as their
// bits are.
double least_density_for(int amount, double full_scale = FULL_SCALE) {
  auto bits_of = [](double d) {
    std::uint64_t bits = 0;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
  };
  auto double_of = [](std::uint64_t bits) {
    double d = 0;
    std::memcpy(&d, &bits, sizeof d);
    return d;
  };
  std::uint64_t below = bits_of(0.0);  // amount 0
  std::uint64_t reaches = bits_of(1000.0);
  while (reaches - below > 1) {
    const std::uint64_t middle = below + (reaches - below) / 2;
    if (amount_of_density(double_of(middle), full_scale) >= amount) {
      reaches = middle;
    } else {
      below = middle;
    }
  }
  return double_of(reaches);
}

// Densities from 0 up to this are cut into buckets of 1 / BUCKETS_A_UNIT;
// from the last bucket on, the amount is the most there is.
constexpr double DENSEST = 8;
constexpr int BUCKETS_A_UNIT = 1024;
constexpr int BUCKETS = static_cast<int>(DENSEST) * BUCKETS_A_UNIT;

// One stain: each component's share of its density, the least density of
// each amount, and the amount at the start of each bucket of densities,
// so that a pixel's amount costs three lookups, two additions, a bucket
// and a comparison. The amount rises by at most 587 a unit of
// density (255 ln 10, at 0), less than one a bucket.
struct StainTable {
  std::array<std::array<double, 256>, 3> share;  // red, green, blue
  std::array<double, 257> least;  // least[0] -inf, least[256] +inf
  std::array<std::uint8_t, BUCKETS> bucket_start;
};

StainTable stain_table(int stain) {
  StainTable table{};
  for (int v = 0; v < 256; ++v) {
    const double density = optical_density(v);
    for (std::size_t c = 0; c < 3; ++c) {
      table.share[c][static_cast<std::size_t>(v)] =
          density * HED_FROM_RGB[c][stain];
    }
  }
  table.least[0] = -HUGE_VAL;
  for (int amount = 1; amount < 256; ++amount) {
    table.least[static_cast<std::size_t>(amount)] = least_density_for(amount);
  }
  table.least[256] = HUGE_VAL;
  std::size_t amount = 0;
  for (int b = 0; b < BUCKETS; ++b) {
    const double start = static_cast<double>(b) / BUCKETS_A_UNIT;
    while (table.least[amount + 1] <= start) ++amount;
    table.bucket_start[static_cast<std::size_t>(b)] =
        static_cast<std::uint8_t>(amount);
  }
  return table;
}

const StainTable& table_of(Stain stain) {
  static const std::array<StainTable, 3> tables = {
      stain_table(0), stain_table(1), stain_table(2)};
  return tables[static_cast<std::size_t>(stain)];
}

double stain_density(const StainTable& table, const Bgr& c) {
  return table.share[0][static_cast<std::size_t>(c.red)] +
         table.share[1][static_cast<std::size_t>(c.green)] +
         table.share[2][static_cast<std::size_t>(c.blue)];
}

// The largest amount whose least density is reached: the amount at the
// start of the density's bucket, or one more, without a branch. A density
// below 0 is in the first bucket, whose amount is 0; one beyond the last
// bucket in the last, whose amount is the most there is.
int stain_amount(const StainTable& table, const Bgr& c) {
  const double density = stain_density(table, c);
  const double in_buckets =
      std::clamp(density * BUCKETS_A_UNIT, 0.0, double{BUCKETS - 1});
  const std::size_t amount =
      table.bucket_start[static_cast<std::size_t>(in_buckets)];
  return static_cast<int>(amount) + (table.least[amount + 1] <= density);
}

// Amount `level` or more is density least[level] or more.
template <int CHANNELS, bool DARK>
void stain_threshold_row_of(const std::uint8_t* pixels, int cols,
                            const StainTable& table, int level,
                            std::uint8_t* mask) {
  const double least = table.least[static_cast<std::size_t>(level)];
  for (int j = 0; j < cols; ++j) {
    const bool reached =
        stain_density(table, bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j,
                                    CHANNELS)) >= least;
    mask[j] = reached != DARK ? 255 : 0;
  }
}

template <int CHANNELS>
void stain_amount_row_of(const std::uint8_t* pixels, int cols,
                         const StainTable& table, std::uint8_t* amounts) {
  for (int j = 0; j < cols; ++j) {
    amounts[j] = static_cast<std::uint8_t>(stain_amount(
        table, bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j, CHANNELS)));
  }
}

// Each 16-bit component's share of one stain's density.
struct WideStainTable {
  std::vector<double> share[3];  // red, green, blue
};

WideStainTable wide_stain_table(int stain) {
  WideStainTable table;
  for (std::size_t c = 0; c < 3; ++c) table.share[c].resize(65536);
  for (int v = 0; v < 65536; ++v) {
    const double density = optical_density(v, WIDE_FULL_SCALE);
    for (std::size_t c = 0; c < 3; ++c) {
      table.share[c][static_cast<std::size_t>(v)] =
          density * HED_FROM_RGB[c][stain];
    }
  }
  return table;
}

// Each made the first time a 16-bit picture asks for its stain.
const WideStainTable& wide_table_of(Stain stain) {
  switch (stain) {
    case Stain::eosin: {
      static const WideStainTable eosin = wide_stain_table(1);
      return eosin;
    }
    case Stain::dab: {
      static const WideStainTable dab = wide_stain_table(2);
      return dab;
    }
    default: {
      static const WideStainTable hematoxylin = wide_stain_table(0);
      return hematoxylin;
    }
  }
}

double wide_stain_density(const WideStainTable& table, const Bgr& c) {
  return table.share[0][static_cast<std::size_t>(c.red)] +
         table.share[1][static_cast<std::size_t>(c.green)] +
         table.share[2][static_cast<std::size_t>(c.blue)];
}

// A 16-bit amount rises by many steps a bucket of densities: it is
// computed for each pixel.
template <int CHANNELS>
void wide_stain_amount_row_of(const std::uint16_t* pixels, int cols,
                              const WideStainTable& table,
                              std::uint16_t* amounts) {
  for (int j = 0; j < cols; ++j) {
    const double density = wide_stain_density(
        table, bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j, CHANNELS));
    amounts[j] = static_cast<std::uint16_t>(
        density <= 0 ? 0 : amount_of_density(density, WIDE_FULL_SCALE));
  }
}

// The least density of a 16-bit level, kept for the rows that follow.
double wide_least_density(int level) {
  if (level <= 0) return -HUGE_VAL;
  if (level > 65535) return HUGE_VAL;
  thread_local int kept_level = -1;
  thread_local double kept = 0;
  if (level != kept_level) {
    kept = least_density_for(level, WIDE_FULL_SCALE);
    kept_level = level;
  }
  return kept;
}

}  // namespace

void wide_stain_amount_row(const std::uint16_t* pixels, int cols, int channels,
                           Stain stain, std::uint16_t* amounts) {
  const WideStainTable& table = wide_table_of(stain);
  for_channel_count(channels, [&](auto c) {
    wide_stain_amount_row_of<decltype(c)::value>(pixels, cols, table, amounts);
  });
}

void wide_stain_threshold_row(const std::uint16_t* pixels, int cols,
                              int channels, Stain stain, int level, bool dark,
                              std::uint8_t* mask) {
  const WideStainTable& table = wide_table_of(stain);
  const double least = wide_least_density(level);
  for_channel_count(channels, [&](auto c) {
    constexpr int CHANNELS = decltype(c)::value;
    for (int j = 0; j < cols; ++j) {
      const bool reached =
          wide_stain_density(
              table, bgr_of(pixels + std::ptrdiff_t{CHANNELS} * j, CHANNELS)) >=
          least;
      mask[j] = reached != dark ? 255 : 0;
    }
  });
}

void stain_amount_row(const std::uint8_t* pixels, int cols, int channels,
                      Stain stain, std::uint8_t* amounts) {
  const StainTable& table = table_of(stain);
  for_channel_count(channels, [&](auto c) {
    stain_amount_row_of<decltype(c)::value>(pixels, cols, table, amounts);
  });
}

void stain_threshold_row(const std::uint8_t* pixels, int cols, int channels,
                         Stain stain, int level, bool dark,
                         std::uint8_t* mask) {
  const StainTable& table = table_of(stain);
  for_channel_count(channels, [&](auto c) {
    constexpr int CHANNELS = decltype(c)::value;
    if (dark) {
      stain_threshold_row_of<CHANNELS, true>(pixels, cols, table, level, mask);
    } else {
      stain_threshold_row_of<CHANNELS, false>(pixels, cols, table, level, mask);
    }
  });
}

}  // namespace objcount
