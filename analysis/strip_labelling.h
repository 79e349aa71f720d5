#pragma once
// The threshold and the labelling of one picture in horizontal strips at
// once, with the same label image as the one pass over the whole picture.
//
//   strips_for        how many strips a picture is cut into for so many
//                     threads
//   label_in_strips   thresholds and labels the strips side by side, then
//                     joins the regions that cross strip borders
//
// Each strip is thresholded and labelled on its own: a region wholly inside
// it is measured and, when small, erased at once, as in the one pass. A
// region that reaches the strip's first or last row may go on in the strip
// beside, so it is kept, with the runs it has on those rows. The runs of
// facing rows that touch join their regions (a union-find in which the
// region met first in scan order stands for the whole). The joined regions
// are then numbered in the scan order of their first pixels, the small ones
// erased and the 255th kept one is the limit, as in the one pass; a last
// pass over each strip writes the numbers.

#include <vector>

#include <opencv2/core.hpp>

#include "analysis/labelling.h"

namespace objcount {

// Strips are at least this many rows high and hold at least this many
// pixels, so that few regions cross borders and each strip's work
// outweighs handing it to a thread: a small picture is one strip, and
// starts no thread.
constexpr int MIN_STRIP_ROWS = 64;
constexpr int MIN_STRIP_PIXELS = 1 << 18;

// Regions are not spread evenly over a picture: several strips for each
// thread let the threads that finish early take on more.
constexpr int STRIPS_PER_THREAD = 4;

int strips_for(cv::Size picture, int threads);

// Writes FinalLabel_image (one 8-bit channel, the size of Orig_image) as
// threshold_red_plane and label_components would, working on `strip_count`
// strips side by side, and the first pixel of each kept region, in label
// order. At the limit the label image is left unfinished.
LabellingResult label_in_strips(const cv::Mat& Orig_image,
                                cv::Mat& FinalLabel_image, int strip_count,
                                std::vector<cv::Point>& first_pixels);

}  // namespace objcount
