#include "display/windows/zoom_view.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

namespace objcount {

namespace {

// The zoom of the fitted view: the larger of the two axes' factors, so
// that any closer zoom overfills the client on both.
double fitted_zoom(const ZoomFrame& frame) {
  return std::max(
      static_cast<double>(frame.client.width) / frame.picture.width,
      static_cast<double>(frame.client.height) / frame.picture.height);
}

// A notch changes the zoom by at least this factor.
constexpr double LEAST_STEP = 1.25;

// The next zoom in or out from `zoom`: the nearest power of two at least a
// least step away, but never past 1:1 on the way in; the fitted view ends
// the way out.
double next_zoom(double zoom, double fitted, bool closer) {
  if (closer) {
    const double next = std::exp2(std::ceil(std::log2(zoom * LEAST_STEP)));
    return std::min(zoom < 1 ? std::min(next, 1.0) : next, MAX_ZOOM);
  }
  const double next = std::exp2(std::floor(std::log2(zoom / LEAST_STEP)));
  return next < fitted * LEAST_STEP ? fitted : next;
}

double clamp_axis(double offset, int picture, int client, double zoom,
                  bool whole) {
  const double room = std::max(0.0, picture * zoom - client);
  const double kept = std::clamp(offset, 0.0, room);
  // Whole screen pixels, rounded down: with the pointer on a whole pixel,
  // the picture pixel under it stays the same.
  return whole ? std::floor(kept) : kept;
}

ZoomView clamped(double zoom, cv::Point2d offset, const ZoomFrame& frame) {
  const bool whole = zoom >= 1;
  return {zoom,
          {clamp_axis(offset.x, frame.picture.width, frame.client.width, zoom,
                      whole),
           clamp_axis(offset.y, frame.picture.height, frame.client.height, zoom,
                      whole)}};
}

// Above 1:1: the crop the client covers, each pixel repeated `zoom` times
// along both axes, less the part of a block left of or above the client.
cv::Mat enlarged(const cv::Mat& picture, const ZoomView& view,
                 const ZoomFrame& frame) {
  const int zoom = static_cast<int>(view.zoom);
  const int left = static_cast<int>(view.offset.x);
  const int top = static_cast<int>(view.offset.y);
  const cv::Point first(left / zoom, top / zoom);
  const cv::Point within(left % zoom, top % zoom);
  const cv::Size crop(
      std::min(picture.cols - first.x,
               (frame.client.width + within.x + zoom - 1) / zoom),
      std::min(picture.rows - first.y,
               (frame.client.height + within.y + zoom - 1) / zoom));
  cv::Mat blocks;
  cv::resize(picture(cv::Rect(first, crop)), blocks,
             {crop.width * zoom, crop.height * zoom}, 0, 0, cv::INTER_NEAREST);
  return blocks(cv::Rect(within, frame.client)).clone();
}

// Between the fitted view and 1:1: the crop the client covers, averaged
// down to it.
cv::Mat reduced(const cv::Mat& picture, const ZoomView& view,
                const ZoomFrame& frame) {
  const double left = view.offset.x / view.zoom;
  const double top = view.offset.y / view.zoom;
  const int x0 = static_cast<int>(std::floor(left));
  const int y0 = static_cast<int>(std::floor(top));
  const int x1 = std::min(
      picture.cols,
      static_cast<int>(std::ceil(left + frame.client.width / view.zoom)));
  const int y1 = std::min(
      picture.rows,
      static_cast<int>(std::ceil(top + frame.client.height / view.zoom)));
  cv::Mat shown;
  cv::resize(picture(cv::Rect(x0, y0, x1 - x0, y1 - y0)), shown, frame.client,
             0, 0, cv::INTER_AREA);
  return shown;
}

}  // namespace

cv::Point2d picture_point(const ZoomView& view, const ZoomFrame& frame,
                          cv::Point2d pointer) {
  if (is_fitted(view, frame)) {
    // The fitted view scales each axis by its own factor, which rounding
    // to whole pixels may make differ a little.
    return {pointer.x * frame.picture.width / frame.client.width,
            pointer.y * frame.picture.height / frame.client.height};
  }
  return (view.offset + pointer) / view.zoom;
}

ZoomView fitted_view(const ZoomFrame& frame) {
  return {fitted_zoom(frame), {0, 0}};
}

bool is_fitted(const ZoomView& view, const ZoomFrame& frame) {
  return view.zoom <= fitted_zoom(frame);
}

ZoomView zoom_about(const ZoomView& view, const ZoomFrame& frame, int notches,
                    cv::Point2d pointer) {
  const double fitted = fitted_zoom(frame);
  double zoom = view.zoom;
  for (int n = 0; n < std::abs(notches); ++n) {
    zoom = next_zoom(zoom, fitted, notches > 0);
  }
  if (zoom <= fitted) return fitted_view(frame);
  return clamped(zoom, picture_point(view, frame, pointer) * zoom - pointer,
                 frame);
}

ZoomView drag_view(const ZoomView& start, const ZoomFrame& frame,
                   cv::Point dragged) {
  if (is_fitted(start, frame)) return start;
  return clamped(start.zoom, start.offset - cv::Point2d(dragged.x, dragged.y),
                 frame);
}

cv::Mat render_view(const cv::Mat& picture, const ZoomView& view,
                    const ZoomFrame& frame) {
  return view.zoom >= 1 ? enlarged(picture, view, frame)
                        : reduced(picture, view, frame);
}

}  // namespace objcount
