#pragma once
// Large pictures for measuring the analysis, made in memory from a fixed
// seed: each kind stresses the labelling differently.

#include <cmath>
#include <string>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

namespace objcount_bench {

enum class PictureKind {
  discs_on_speckle,
  salt_noise,
  region_with_holes,
  photo_like
};

constexpr PictureKind ALL_KINDS[] = {
    PictureKind::discs_on_speckle, PictureKind::salt_noise,
    PictureKind::region_with_holes, PictureKind::photo_like};

inline const char* kind_name(PictureKind kind) {
  switch (kind) {
    case PictureKind::discs_on_speckle:
      return "discs_on_speckle";
    case PictureKind::salt_noise:
      return "salt_noise_30";
    case PictureKind::region_with_holes:
      return "holes_20";
    case PictureKind::photo_like:
      return "photo_like";
  }
  return "";
}

// A 4:3 size of about `megapixels` million pixels.
inline cv::Size size_of(double megapixels) {
  const int rows =
      static_cast<int>(std::lround(std::sqrt(megapixels * 1e6 * 3 / 4)));
  return {static_cast<int>(std::lround(megapixels * 1e6 / rows)), rows};
}

// Blue, green and red planes: random blue and green, red from `red`.
inline cv::Mat with_random_blue_green(cv::RNG& rng, const cv::Mat& red) {
  cv::Mat blue(red.size(), CV_8UC1), green(red.size(), CV_8UC1);
  rng.fill(blue, cv::RNG::UNIFORM, 0, 256);
  rng.fill(green, cv::RNG::UNIFORM, 0, 256);
  cv::Mat picture;
  cv::merge(std::vector<cv::Mat>{blue, green, red}, picture);
  return picture;
}

constexpr int OBJECT_RED = 200;
constexpr int BACKGROUND_RED = 10;

// Red `hit` where a uniform byte falls below `below`, `miss` elsewhere.
inline cv::Mat random_red(cv::RNG& rng, cv::Size size, int below, int hit,
                          int miss) {
  cv::Mat chance(size, CV_8UC1);
  rng.fill(chance, cv::RNG::UNIFORM, 0, 256);
  cv::Mat red(size, CV_8UC1, cv::Scalar(miss));
  red.setTo(hit, chance < below);
  return red;
}

// 254 discs in a grid of 17 x 15 cells over 5% single-pixel speckle.
inline cv::Mat discs_on_speckle(cv::RNG& rng, cv::Size size) {
  cv::Mat red = random_red(rng, size, 13, OBJECT_RED, BACKGROUND_RED);
  const int across = 17, down = 15;
  const double cell_w = size.width / double(across),
               cell_h = size.height / double(down);
  const int radius = static_cast<int>(0.4 * std::min(cell_w, cell_h));
  for (int d = 0; d < 254; ++d) {
    const int column = d % across;
    const int row = d / across;
    const cv::Point centre(static_cast<int>((column + 0.5) * cell_w),
                           static_cast<int>((row + 0.5) * cell_h));
    cv::circle(red, centre, radius, cv::Scalar(220), cv::FILLED);
  }
  return red;
}

// Smooth red hills from a coarse random field, with grain.
inline cv::Mat photo_like(cv::RNG& rng, cv::Size size) {
  cv::Mat coarse(9, 12, CV_8UC1);
  rng.fill(coarse, cv::RNG::UNIFORM, 0, 90);
  cv::Mat red;
  cv::resize(coarse, red, size, 0, 0, cv::INTER_CUBIC);
  cv::Mat grain(size, CV_16SC1);
  rng.fill(grain, cv::RNG::NORMAL, 0, 2);
  cv::add(red, grain, red, cv::noArray(), CV_8U);
  return red;
}

inline cv::Mat make_picture(PictureKind kind, cv::Size size) {
  cv::RNG rng(20261218);
  cv::Mat red;
  switch (kind) {
    case PictureKind::discs_on_speckle:
      red = discs_on_speckle(rng, size);
      break;
    case PictureKind::salt_noise:
      red = random_red(rng, size, 77, OBJECT_RED, BACKGROUND_RED);
      break;
    case PictureKind::region_with_holes:
      red = random_red(rng, size, 51, BACKGROUND_RED, OBJECT_RED);
      break;
    case PictureKind::photo_like:
      red = photo_like(rng, size);
      break;
  }
  return with_random_blue_green(rng, red);
}

}  // namespace objcount_bench
