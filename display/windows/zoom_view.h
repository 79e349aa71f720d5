#pragma once
// What both windows of a pair show of their pictures when a person looks
// closer: one zoom and one place for the pair, so the two move as one.
// Zoom steps go from the fitted view (the view the windows open with) by
// powers of two, through 1:1, up to MAX_ZOOM screen pixels per picture
// pixel; above 1:1 each picture pixel is a square block of screen pixels,
// between the fitted view and 1:1 the picture is area-averaged as the
// fitted view is. The view never leaves the picture.

#include <opencv2/core.hpp>

namespace objcount {

constexpr double MAX_ZOOM = 8;

// What stays the same while a pair stands.
struct ZoomFrame {
  cv::Size picture;  // the full-size picture
  cv::Size client;   // the size it is shown at, fitted
};

struct ZoomView {
  double zoom = 1;  // screen pixels per picture pixel
  // The picture point at the client's top-left corner, times `zoom`: in
  // screen pixels, whole ones from 1:1 up.
  cv::Point2d offset;
};

ZoomView fitted_view(const ZoomFrame& frame);
bool is_fitted(const ZoomView& view, const ZoomFrame& frame);

// The picture point under the client point `pointer` (in client pixels
// from the client's top-left corner) in `view`.
cv::Point2d picture_point(const ZoomView& view, const ZoomFrame& frame,
                          cv::Point2d pointer);

// `notches` wheel notches in (positive) or out (negative) about the client
// point `pointer`, whose picture point stays under it; never out beyond the
// fitted view or in beyond MAX_ZOOM.
ZoomView zoom_about(const ZoomView& view, const ZoomFrame& frame, int notches,
                    cv::Point2d pointer);

// The view a drag that began in `start` has moved by `dragged` client
// pixels: the picture follows the pointer, as far as its edges allow.
ZoomView drag_view(const ZoomView& start, const ZoomFrame& frame,
                   cv::Point dragged);

// The client's image of `picture` (of frame.picture's size) in a view
// other than the fitted one.
cv::Mat render_view(const cv::Mat& picture, const ZoomView& view,
                    const ZoomFrame& frame);

}  // namespace objcount
