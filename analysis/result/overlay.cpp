#include "analysis/result/overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

#include "analysis/common/display_range.h"
#include "analysis/common/label_widths.h"
#include "analysis/common/strips.h"
#include "analysis/common/word_bytes.h"
#include "analysis/measures/centroids.h"

namespace objcount {

namespace {

// A pixel's neighbours by the rows above, at and below it: whether any
// 4-neighbour holds another value than `value`, and whether any holds a
// value other than 0 and `value`.
struct Around {
  bool differs = false;
  bool other_region = false;
};

template <typename Label>
Around around(const Label* above, const Label* row, const Label* below, int j,
              int cols) {
  const Label value = row[j];
  Around a;
  // Off the picture counts as another value, of no region.
  a.differs = j == 0 || j + 1 == cols || above == nullptr || below == nullptr;
  for (const Label* q :
       {j > 0 ? row + j - 1 : nullptr, j + 1 < cols ? row + j + 1 : nullptr,
        above != nullptr ? above + j : nullptr,
        below != nullptr ? below + j : nullptr}) {
    if (q == nullptr || *q == value) continue;
    a.differs = true;
    if (*q != 0) a.other_region = true;
  }
  return a;
}

const cv::Mat NO_COMPONENTS;

// Whether the eight bytes of labels from column j on, with the pixel
// before them, are one value, and the rows above and below hold it there
// too: every pixel of them has four neighbours alike.
template <typename Label>
bool block_alike(const Label* above, const Label* row, const Label* below,
                 int j) {
  auto word_at = [](const Label* at) {
    return load_word(reinterpret_cast<const std::uint8_t*>(at));
  };
  const std::uint64_t word = word_at(row + j);
  return word == word_at(row + j - 1) && word == word_at(row + j + 1) &&
         word == word_at(above + j) && word == word_at(below + j);
}

// The outlines of the rows of a strip, each pixel from its own
// neighbourhood, so that strips side by side write apart: the border
// pixels of a counted region bright, of a region left out magenta, and a
// pixel beside another region's border dark.
template <typename Label>
void outline_rows(const cv::Mat& labels, const cv::Mat& components,
                  const std::vector<std::uint8_t>* left_out, StripRows r,
                  cv::Mat& Result_image) {
  const int rows = labels.rows;
  const int cols = labels.cols;
  const bool with_left_out = !components.empty() && left_out != nullptr;
  const auto is_left_out = [&](std::int32_t c) {
    return c > 0 && static_cast<std::size_t>(c) < left_out->size() &&
           (*left_out)[static_cast<std::size_t>(c)] != 0;
  };
  for (int i = r.top; i < r.bottom; ++i) {
    const Label* row = labels.ptr<Label>(i);
    const Label* above = i > 0 ? labels.ptr<Label>(i - 1) : nullptr;
    const Label* below = i + 1 < rows ? labels.ptr<Label>(i + 1) : nullptr;
    auto* out = Result_image.ptr<cv::Vec3b>(i);
    constexpr int BLOCK = static_cast<int>(8 / sizeof(Label));
    const bool inner_row = above != nullptr && below != nullptr;
    for (int j = 0; j < cols; ++j) {
      // Inside a region or the background, as nearly every pixel is: all
      // four neighbours alike, and no region left out to look at; a block
      // of them at a time where there is one.
      const Label value = row[j];
      if (inner_row && j > 0 && j + BLOCK < cols &&
          (value != 0 || !with_left_out) && block_alike(above, row, below, j)) {
        j += BLOCK - 1;
        continue;
      }
      if (j > 0 && j + 1 < cols && above != nullptr && below != nullptr &&
          row[j - 1] == value && row[j + 1] == value && above[j] == value &&
          below[j] == value && (value != 0 || !with_left_out)) {
        continue;
      }
      const Around a = around(above, row, below, j, cols);
      if (value != 0 && a.differs) {
        out[j] = OVERLAY_OUTLINE;
        continue;
      }
      bool dark = value == 0 && a.other_region;
      if (with_left_out && value == 0) {
        const auto* crow = components.ptr<std::int32_t>(i);
        const Around c =
            around(i > 0 ? components.ptr<std::int32_t>(i - 1) : nullptr, crow,
                   i + 1 < rows ? components.ptr<std::int32_t>(i + 1) : nullptr,
                   j, cols);
        if (is_left_out(crow[j]) && c.differs) {
          out[j] = OVERLAY_LEFT_OUT;
          continue;
        }
        dark = dark || (crow[j] == 0 && c.other_region);
      }
      if (dark) out[j] = OVERLAY_EDGE;
    }
  }
}

void outline_regions(const OverlayRegions& regions, int strips,
                     cv::Mat& Result_image) {
  const cv::Mat& components =
      regions.components != nullptr ? *regions.components : NO_COMPONENTS;
  for_label_width(regions.labels.depth(), [&](auto width) {
    for_each_strip(regions.labels.rows, strips, [&](int, StripRows r) {
      outline_rows<decltype(width)>(regions.labels, components,
                                    regions.left_out, r, Result_image);
    });
  });
}

// Each number to the upper right of its centroid mark, rimmed in black.
void draw_numbers(const OverlayRegions& regions, cv::Mat& Result_image) {
  const NumberSize size = overlay_number_size(Result_image.size());
  const int gap = std::max(3, size.thickness * 2);
  for (int k = 1; k <= regions.region_count; ++k) {
    const std::string number = std::to_string(k);
    const cv::Point at = regions.Gravity[k] + cv::Point(gap, -gap);
    cv::putText(Result_image, number, at, cv::FONT_HERSHEY_SIMPLEX, size.scale,
                cv::Scalar::all(0), size.thickness + 2, cv::LINE_8);
    cv::putText(Result_image, number, at, cv::FONT_HERSHEY_SIMPLEX, size.scale,
                OVERLAY_NUMBER, size.thickness, cv::LINE_8);
  }
}

// The picture in the result's three channels, a 16-bit one stretched as
// the windows show it (into a copy first, where the result is painted
// over its pixels); where the result is painted over an 8-bit picture, it
// is there already.
void show_picture(const cv::Mat& loaded, cv::Mat& Result_image) {
  if (Result_image.data == loaded.data && loaded.type() == CV_8UC3) return;
  const cv::Mat picture = shown_picture(loaded);
  switch (picture.channels()) {
    case 1:
      cv::cvtColor(picture, Result_image, cv::COLOR_GRAY2BGR);
      break;
    case 2: {
      cv::Mat grey;
      cv::extractChannel(picture, grey, 0);
      cv::cvtColor(grey, Result_image, cv::COLOR_GRAY2BGR);
      break;
    }
    case 4:
      cv::cvtColor(picture, Result_image, cv::COLOR_BGRA2BGR);
      break;
    default:
      picture.copyTo(Result_image);
      break;
  }
}

}  // namespace

NumberSize overlay_number_size(cv::Size size) {
  // 0.5 (about 12 pixels high) up to a shorter side of 900 pixels, then
  // in step with it: about 35 pixels high on a 12-MP photograph.
  const double scale =
      std::max(0.5, std::min(size.width, size.height) / 1800.0);
  return {scale, std::max(1, static_cast<int>(std::lround(scale * 1.5)))};
}

void draw_overlay(const cv::Mat& picture, const OverlayRegions& regions,
                  int strips, cv::Mat& Result_image) {
  show_picture(picture, Result_image);
  outline_regions(regions, strips, Result_image);
  draw_numbers(regions, Result_image);
  draw_centroid_marks(Result_image, regions.Gravity, regions.region_count);
}

}  // namespace objcount
