#pragma once
// A stain's amount by Ruifrok and Johnston's colour deconvolution, with
// scikit-image's stain vectors: for each component v, the optical density
// OD = -log10(max(v / 255, 1e-6)); the stain's density c is the row (OD of
// red, green, blue) times the stain's column of hed_from_rgb, 0 where
// negative; its amount is floor(255 (1 - 10^-c) + 0.5).
//
//   stain_amount_row      a row of amounts
//   stain_threshold_row   a row of a stain's threshold, on the density
//
// A picture of 16 bits a channel is on a scale of 65535 instead: v / 65535
// and floor(65535 (1 - 10^-c) + 0.5) (the wide_ functions).

#include <cstdint>

namespace objcount {

// Which stain: 0 hematoxylin, 1 eosin, 2 DAB.
enum class Stain : std::uint8_t { hematoxylin, eosin, dab };

void stain_amount_row(const std::uint8_t* pixels, int cols, int channels,
                      Stain stain, std::uint8_t* amounts);

// 255 where a stain's amount is `level` or more (below it when dark), 0
// elsewhere, judged on the density itself. `mask` may be `pixels` for one
// channel.
void stain_threshold_row(const std::uint8_t* pixels, int cols, int channels,
                         Stain stain, int level, bool dark, std::uint8_t* mask);

void wide_stain_amount_row(const std::uint16_t* pixels, int cols, int channels,
                           Stain stain, std::uint16_t* amounts);
void wide_stain_threshold_row(const std::uint16_t* pixels, int cols,
                              int channels, Stain stain, int level, bool dark,
                              std::uint8_t* mask);

}  // namespace objcount
