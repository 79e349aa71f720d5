#include "analysis/result/overlay.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <opencv2/imgproc.hpp>

#include "analysis/common/label_widths.h"
#include "analysis/measures/centroids.h"

namespace objcount {

namespace {

const cv::Point STEPS[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};

// Whether pixel p of region `region` (by `at`) has a 4-neighbour outside
// it or outside the picture.
template <typename At>
bool on_border(const At& at, cv::Point p, std::int64_t region,
               const cv::Rect& inside) {
  for (const cv::Point step : STEPS) {
    const cv::Point q = p + step;
    if (!inside.contains(q) || at(q) != region) return true;
  }
  return false;
}

// Outlines the regions `at` gives (0: none) that `drawn` takes: the dark
// line outside first, then the bright one on the border over it.
template <typename At, typename Drawn>
void outline(const At& at, const Drawn& drawn, const cv::Vec3b& colour,
             cv::Mat& Result_image) {
  const cv::Rect inside(0, 0, Result_image.cols, Result_image.rows);
  std::vector<cv::Point> border;
  for (int i = 0; i < Result_image.rows; ++i) {
    for (int j = 0; j < Result_image.cols; ++j) {
      const cv::Point p(j, i);
      const std::int64_t region = at(p);
      if (region == 0 || !drawn(region) || !on_border(at, p, region, inside)) {
        continue;
      }
      border.push_back(p);
      for (const cv::Point step : STEPS) {
        const cv::Point q = p + step;
        if (inside.contains(q) && at(q) != region) {
          Result_image.at<cv::Vec3b>(q) = OVERLAY_EDGE;
        }
      }
    }
  }
  for (const cv::Point& p : border) Result_image.at<cv::Vec3b>(p) = colour;
}

void outline_counted(const cv::Mat& labels, cv::Mat& Result_image) {
  for_label_width(labels.depth(), [&](auto width) {
    using Label = decltype(width);
    const auto at = [&](cv::Point p) {
      return static_cast<std::int64_t>(labels.at<Label>(p));
    };
    outline(
        at, [](std::int64_t) { return true; }, OVERLAY_OUTLINE, Result_image);
  });
}

void outline_left_out(const OverlayRegions& regions, cv::Mat& Result_image) {
  if (regions.components == nullptr || regions.left_out == nullptr ||
      regions.components->empty()) {
    return;
  }
  const cv::Mat& components = *regions.components;
  const std::vector<std::uint8_t>& left_out = *regions.left_out;
  const auto at = [&](cv::Point p) {
    return static_cast<std::int64_t>(components.at<std::int32_t>(p));
  };
  const auto drawn = [&](std::int64_t c) {
    return c > 0 && static_cast<std::size_t>(c) < left_out.size() &&
           left_out[static_cast<std::size_t>(c)] != 0;
  };
  outline(at, drawn, OVERLAY_LEFT_OUT, Result_image);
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

}  // namespace

NumberSize overlay_number_size(cv::Size size) {
  // 0.5 (about 12 pixels high) up to a picture 1000 pixels across, then in
  // step with it: about 40 pixels on a 12-MP photograph.
  const double scale =
      std::max(0.5, std::min(size.width, size.height) / 1800.0);
  return {scale, std::max(1, static_cast<int>(std::lround(scale * 1.5)))};
}

void draw_overlay(const cv::Mat& picture, const OverlayRegions& regions,
                  cv::Mat& Result_image) {
  picture.copyTo(Result_image);
  outline_left_out(regions, Result_image);
  outline_counted(regions.labels, Result_image);
  draw_numbers(regions, Result_image);
  draw_centroid_marks(Result_image, regions.Gravity, regions.region_count);
}

}  // namespace objcount
