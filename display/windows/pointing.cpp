#include "display/windows/pointing.h"

#include <cmath>
#include <cstdio>

#include <opencv2/imgproc.hpp>

#include "analysis/binarise.h"
#include "analysis/image_conventions.h"

namespace objcount {

namespace {

int red_at(const cv::Mat& Orig_image, cv::Point pixel) {
  const int channels = Orig_image.channels();
  return Orig_image.ptr<std::uint8_t>(
      pixel.y)[pixel.x * channels + red_channel_for(channels)];
}

bool is_object(const cv::Mat& Orig_image, cv::Point pixel) {
  return is_object_red(red_at(Orig_image, pixel), RED_THRESHOLD);
}

// The object pixels 4-connected to `seed`, which the labelling erased: at
// most MIN_AREA of them, or the fill stops one past.
std::vector<cv::Point> speck_from(const cv::Mat& Orig_image, cv::Point seed) {
  const cv::Rect picture(0, 0, Orig_image.cols, Orig_image.rows);
  std::vector<cv::Point> pixels{seed};
  const auto known = [&](cv::Point p) {
    for (const cv::Point& q : pixels) {
      if (q == p) return true;
    }
    return false;
  };
  for (std::size_t next = 0;
       next < pixels.size() && pixels.size() <= std::size_t{MIN_AREA}; ++next) {
    const cv::Point p = pixels[next];
    for (const cv::Point step : {cv::Point(1, 0), cv::Point(-1, 0),
                                 cv::Point(0, 1), cv::Point(0, -1)}) {
      const cv::Point q = p + step;
      if (picture.contains(q) && !known(q) && is_object(Orig_image, q)) {
        pixels.push_back(q);
      }
    }
  }
  return pixels;
}

void note_speck(Pointed& pointed, const std::vector<cv::Point>& pixels) {
  pointed.area = static_cast<std::int64_t>(pixels.size());
  pointed.speck_box = cv::boundingRect(pixels);
  pointed.speck_mask = cv::Mat::zeros(pointed.speck_box.size(), CV_8UC1);
  for (const cv::Point& p : pixels) {
    pointed.speck_mask.at<std::uint8_t>(p - pointed.speck_box.tl()) = 1;
  }
}

bool belongs(const SampleFacts& facts, const Pointed& pointed, int col,
             int row) {
  if (col < 0 || row < 0) return false;
  if (pointed.kind == PointedKind::region) {
    return facts.FinalLabel_image.ptr<std::uint8_t>(row)[col] == pointed.label;
  }
  const cv::Point p = cv::Point(col, row) - pointed.speck_box.tl();
  return p.x >= 0 && p.y >= 0 && p.x < pointed.speck_box.width &&
         p.y < pointed.speck_box.height &&
         pointed.speck_mask.at<std::uint8_t>(p) != 0;
}

// The picture column (or row) under each client column from -1 to
// `client`, -1 off the picture: the view maps each axis on its own.
std::vector<int> picture_lines(const ZoomView& view, const ZoomFrame& frame,
                               int client, bool columns) {
  std::vector<int> lines(static_cast<std::size_t>(client) + 2);
  const int size = columns ? frame.picture.width : frame.picture.height;
  for (int c = -1; c <= client; ++c) {
    const cv::Point2d centre =
        columns ? cv::Point2d(c + 0.5, 0) : cv::Point2d(0, c + 0.5);
    const cv::Point2d at = picture_point(view, frame, centre);
    const int line = static_cast<int>(std::floor(columns ? at.x : at.y));
    lines[static_cast<std::size_t>(c + 1)] =
        line >= 0 && line < size ? line : -1;
  }
  return lines;
}

}  // namespace

Pointed what_is_at(const SampleFacts& facts, cv::Point pixel) {
  Pointed pointed;
  if (!cv::Rect(0, 0, facts.Orig_image.cols, facts.Orig_image.rows)
           .contains(pixel)) {
    return pointed;
  }
  pointed.pixel = pixel;
  const int label = facts.FinalLabel_image.ptr<std::uint8_t>(pixel.y)[pixel.x];
  if (label >= FIRST_LABEL && label <= facts.region_count) {
    pointed.kind = PointedKind::region;
    pointed.label = label;
    pointed.area = facts.Area[static_cast<std::size_t>(label)];
  } else if (is_object(facts.Orig_image, pixel)) {
    pointed.kind = PointedKind::speck;
    note_speck(pointed, speck_from(facts.Orig_image, pixel));
  } else {
    pointed.kind = PointedKind::background;
    pointed.red = red_at(facts.Orig_image, pixel);
  }
  return pointed;
}

bool same_thing(const Pointed& a, const Pointed& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == PointedKind::region) return a.label == b.label;
  if (a.kind == PointedKind::speck) {
    return a.speck_box == b.speck_box && belongs({}, a, b.pixel.x, b.pixel.y);
  }
  return true;
}

std::string readout(const SampleFacts& facts, const Pointed& pointed,
                    double zoom) {
  char text[256] = "";
  switch (pointed.kind) {
    case PointedKind::nothing:
      break;
    case PointedKind::region: {
      const cv::Point centre =
          facts.Gravity[static_cast<std::size_t>(pointed.label)];
      std::snprintf(text, sizeof text, "%d \u00b7 %lld px \u00b7 centre %d, %d",
                    pointed.label, static_cast<long long>(pointed.area),
                    centre.x, centre.y);
      break;
    }
    case PointedKind::speck:
      std::snprintf(text, sizeof text, "not counted: %lld px (%d or fewer)",
                    static_cast<long long>(pointed.area), MIN_AREA);
      break;
    case PointedKind::background:
      std::snprintf(text, sizeof text,
                    "background: red %d (below %d)\n%s \u00b7 %d region%s "
                    "\u00b7 %d %%",
                    pointed.red, RED_THRESHOLD, facts.Image_name.c_str(),
                    facts.region_count, facts.region_count == 1 ? "" : "s",
                    static_cast<int>(std::lround(zoom * 100)));
      break;
  }
  return text;
}

void draw_outline(cv::Mat& shown, const ZoomView& view, const ZoomFrame& frame,
                  const SampleFacts& facts, const Pointed& pointed) {
  if (pointed.kind != PointedKind::region &&
      pointed.kind != PointedKind::speck) {
    return;
  }
  const std::vector<int> cols = picture_lines(view, frame, shown.cols, true);
  const std::vector<int> rows = picture_lines(view, frame, shown.rows, false);
  const cv::Vec3b colour = [&] {
    const cv::Scalar c =
        pointed.kind == PointedKind::region ? REGION_OUTLINE : SPECK_OUTLINE;
    return cv::Vec3b(static_cast<uchar>(c[0]), static_cast<uchar>(c[1]),
                     static_cast<uchar>(c[2]));
  }();
  // Whether each client pixel of rows y - 1, y and y + 1 belongs, columns
  // -1 .. cols.
  const auto row_of = [&](int y, std::vector<bool>& in) {
    const int row = rows[static_cast<std::size_t>(y + 1)];
    for (std::size_t x = 0; x < cols.size(); ++x) {
      in[x] = row >= 0 && belongs(facts, pointed, cols[x], row);
    }
  };
  std::vector<bool> above(cols.size()), here(cols.size()), below(cols.size());
  row_of(-1, above);
  row_of(0, here);
  for (int y = 0; y < shown.rows; ++y) {
    row_of(y + 1, below);
    auto* pixels = shown.ptr<cv::Vec3b>(y);
    for (std::size_t x = 1; x + 1 < cols.size(); ++x) {
      if (here[x] && (!here[x - 1] || !here[x + 1] || !above[x] || !below[x])) {
        pixels[x - 1] = colour;
      }
    }
    above.swap(here);
    here.swap(below);
  }
}

}  // namespace objcount
