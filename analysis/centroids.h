#pragma once

#include <array>
#include <cstdint>

#include <opencv2/core.hpp>

#include "analysis/image_conventions.h"

namespace objcount {

// Centre of gravity of each label, indexed by label (entry 0 unused).
using GravityTable = std::array<cv::Point, LABEL_LIMIT>;

// Measures labels 1 .. label - 1 of FinalLabel_image in one pass. Each
// centre is the mean column and mean row of the label's pixels, truncated
// toward zero.
void measure_centroids(const cv::Mat& FinalLabel_image, std::uint8_t label,
                       GravityTable& Gravity);

// Draws a green 3 x 3 square at the centre of each of labels 1 .. label - 1
// over whatever Result_image holds there; the square is clipped to the
// image.
void draw_centroid_marks(cv::Mat& Result_image, const GravityTable& Gravity,
                         std::uint8_t label);

}  // namespace objcount
