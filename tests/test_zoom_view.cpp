// The zoom and pan of a pair: the steps a wheel notch takes, the point
// that stays under the pointer, the edges of the picture, and what the
// client shows.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "display/windows/zoom_view.h"

namespace {

using objcount::ZoomFrame;
using objcount::ZoomView;

const ZoomFrame CAMERA{{4000, 3000}, {953, 714}};  // shown at about 0.24
const ZoomFrame ONE_TO_ONE{{640, 480}, {640, 480}};
const ZoomFrame NEAR_ONE{{1000, 500}, {950, 475}};  // shown at 0.95

// The zooms the wheel goes through, notch after notch in, from the fitted
// view to the closest.
std::vector<double> zooms_in(const ZoomFrame& frame) {
  std::vector<double> zooms;
  ZoomView view = objcount::fitted_view(frame);
  for (int notch = 0; notch < 12; ++notch) {
    zooms.push_back(view.zoom);
    view = objcount::zoom_about(view, frame, 1, {0, 0});
  }
  return zooms;
}

struct StepCase {
  const char* name;
  ZoomFrame frame;
  std::vector<double> zooms;  // after the fitted view
};

const StepCase STEP_CASES[] = {
    {"camera photograph", CAMERA, {0.5, 1, 2, 4, 8, 8}},
    {"pair shown 1:1", ONE_TO_ONE, {2, 4, 8, 8}},
    // A notch from just under 1:1 goes to 1:1 rather than past it.
    {"fitted just under 1:1", NEAR_ONE, {1, 2, 4, 8, 8}},
};

TEST(ZoomView, EachNotchInIsAnEvenStepToEightTimes) {
  for (const StepCase& step_case : STEP_CASES) {
    SCOPED_TRACE(step_case.name);
    const std::vector<double> zooms = zooms_in(step_case.frame);
    for (size_t k = 0; k < step_case.zooms.size(); ++k) {
      EXPECT_DOUBLE_EQ(zooms[k + 1], step_case.zooms[k]) << "notch " << k + 1;
    }
    for (size_t k = 1; k < zooms.size(); ++k) {
      if (zooms[k] == objcount::MAX_ZOOM &&
          zooms[k - 1] == objcount::MAX_ZOOM) {
        continue;
      }
      EXPECT_GE(zooms[k] / zooms[k - 1],
                step_case.frame.client == NEAR_ONE.client ? 1.05 : 1.25);
    }
  }
}

TEST(ZoomView, NotchesOutGoBackStepByStepAndNeverPastTheFittedView) {
  ZoomView view = objcount::fitted_view(CAMERA);
  view = objcount::zoom_about(view, CAMERA, 5, {300, 200});
  EXPECT_DOUBLE_EQ(view.zoom, 8);
  std::vector<double> zooms;
  for (int notch = 0; notch < 7; ++notch) {
    view = objcount::zoom_about(view, CAMERA, -1, {300, 200});
    zooms.push_back(view.zoom);
  }
  const double fitted = objcount::fitted_view(CAMERA).zoom;
  EXPECT_EQ(zooms, (std::vector<double>{4, 2, 1, 0.5, fitted, fitted, fitted}));
  EXPECT_TRUE(objcount::is_fitted(view, CAMERA));
  EXPECT_EQ(view.offset, cv::Point2d(0, 0));
}

TEST(ZoomView, ThePicturePixelUnderThePointerStaysThere) {
  for (const cv::Point2d pointer :
       {cv::Point2d(317, 251), cv::Point2d(1, 1), cv::Point2d(900, 700)}) {
    ZoomView view = objcount::fitted_view(CAMERA);
    // In the fitted view each axis has its own scale.
    const cv::Point2d under(pointer.x * 4000 / 953, pointer.y * 3000 / 714);
    for (int notch = 0; notch < 5; ++notch) {
      view = objcount::zoom_about(view, CAMERA, 1, pointer);
      const cv::Point2d now = (view.offset + pointer) / view.zoom;
      // Below 1:1 the point itself; from 1:1 on, its pixel.
      if (view.zoom < 1) {
        EXPECT_NEAR(now.x, under.x, 1e-9);
        EXPECT_NEAR(now.y, under.y, 1e-9);
      } else {
        EXPECT_EQ(std::floor(now.x), std::floor(under.x)) << view.zoom;
        EXPECT_EQ(std::floor(now.y), std::floor(under.y)) << view.zoom;
      }
    }
  }
}

TEST(ZoomView, TheViewNeverLeavesThePicture) {
  const ZoomView zoomed = objcount::zoom_about(objcount::fitted_view(CAMERA),
                                               CAMERA, 3, {900, 700});
  ASSERT_DOUBLE_EQ(zoomed.zoom, 2);
  const cv::Point2d far(4000 * 2 - 953, 3000 * 2 - 714);
  const ZoomView corner = objcount::drag_view(zoomed, CAMERA, {-500, -500});
  EXPECT_EQ(corner.offset, far);
  EXPECT_EQ(objcount::drag_view(corner, CAMERA, {30, 7}).offset,
            far - cv::Point2d(30, 7));
  EXPECT_EQ(objcount::drag_view(corner, CAMERA, {20000, 20000}).offset,
            cv::Point2d(0, 0));
  // The fitted view shows the whole picture: there is nothing to drag.
  const ZoomView fitted = objcount::fitted_view(CAMERA);
  EXPECT_EQ(objcount::drag_view(fitted, CAMERA, {30, 7}).offset,
            cv::Point2d(0, 0));
}

cv::Mat numbered_picture(cv::Size size) {
  cv::Mat picture(size, CV_8UC3);
  cv::randu(picture, 0, 256);
  return picture;
}

TEST(ZoomView, AboveOneToOneEachPicturePixelIsASquareBlock) {
  const ZoomFrame frame{{300, 200}, {150, 100}};
  const cv::Mat picture = numbered_picture(frame.picture);
  for (const ZoomView& view :
       {ZoomView{2, {0, 0}}, ZoomView{4, {37, 5}}, ZoomView{8, {2250, 1500}}}) {
    SCOPED_TRACE(view.zoom);
    const cv::Mat shown = objcount::render_view(picture, view, frame);
    ASSERT_EQ(shown.size(), frame.client);
    const int zoom = static_cast<int>(view.zoom);
    int wrong = 0;
    for (int y = 0; y < shown.rows; ++y) {
      for (int x = 0; x < shown.cols; ++x) {
        const cv::Point at((x + static_cast<int>(view.offset.x)) / zoom,
                           (y + static_cast<int>(view.offset.y)) / zoom);
        if (shown.at<cv::Vec3b>(y, x) != picture.at<cv::Vec3b>(at)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST(ZoomView, BelowOneToOneTheCropIsAveragedAsTheFittedViewIs) {
  const ZoomFrame frame{{400, 300}, {100, 75}};
  const cv::Mat picture = numbered_picture(frame.picture);
  // Half size, from picture point (60, 40): the crop 200 x 150 averaged.
  const cv::Mat shown =
      objcount::render_view(picture, ZoomView{0.5, {30, 20}}, frame);
  cv::Mat expected;
  cv::resize(picture(cv::Rect(60, 40, 200, 150)), expected, frame.client, 0, 0,
             cv::INTER_AREA);
  EXPECT_EQ(cv::norm(shown, expected, cv::NORM_INF), 0);
}

}  // namespace
