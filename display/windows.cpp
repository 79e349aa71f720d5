#include <opencv2/highgui.hpp>

#include "display/display.h"

namespace objcount {

namespace {

constexpr int WINDOW_FLAGS = cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL;
constexpr int GAP_BETWEEN_WINDOWS = 10;
// A short wait keeps the windows responsive and lets a closed window be
// noticed; waiting without limit would never return once one is closed.
constexpr int KEY_POLL_MS = 30;

// A window the user has closed is gone; so is the toolkit's state once both
// are, and asking about it then throws.
bool window_open(const char* name) {
  try {
    return cv::getWindowProperty(name, cv::WND_PROP_VISIBLE) >= 1;
  } catch (const cv::Exception&) {
    return false;
  }
}

// A picture smaller than the toolkit's smallest window sits centred in a
// larger window, so the picture's rectangle is not the window's. "Result"
// shows a picture of the same size with the same inset, which one trial
// move measures; the second move then puts its window level with "Orig".
void place_result_beside_orig() {
  cv::waitKey(1);
  const cv::Rect orig = cv::getWindowImageRect(ORIG_WINDOW);
  const int x = orig.x + orig.width + GAP_BETWEEN_WINDOWS;
  cv::moveWindow(RESULT_WINDOW, x, orig.y);
  cv::waitKey(1);
  const int inset = cv::getWindowImageRect(RESULT_WINDOW).y - orig.y;
  cv::moveWindow(RESULT_WINDOW, x, orig.y - inset);
  cv::waitKey(1);
}

}  // namespace

void show_windows(const cv::Mat& Orig_image, const cv::Mat& Result_image) {
  cv::namedWindow(ORIG_WINDOW, WINDOW_FLAGS);
  cv::namedWindow(RESULT_WINDOW, WINDOW_FLAGS);
  cv::imshow(ORIG_WINDOW, Orig_image);
  cv::imshow(RESULT_WINDOW, Result_image);
  place_result_beside_orig();
  release_display_check();
}

void wait_for_key() {
  while (cv::waitKey(KEY_POLL_MS) < 0) {
    if (!window_open(ORIG_WINDOW) || !window_open(RESULT_WINDOW)) return;
  }
}

void close_windows() {
  for (const char* name : {ORIG_WINDOW, RESULT_WINDOW}) {
    try {
      cv::destroyWindow(name);
    } catch (const cv::Exception&) {
      // Already closed by the user.
    }
  }
  // Lets the toolkit take the windows off the screen now.
  cv::waitKey(1);
}

}  // namespace objcount
