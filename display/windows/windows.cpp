#include "display/windows/windows.h"

#include <future>

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include "display/windows/pair_layout.h"
#include "display/windows/pair_zoom.h"
#include "display/windows/x_desktop.h"

namespace objcount {

namespace {

constexpr int WINDOW_FLAGS = cv::WINDOW_AUTOSIZE | cv::WINDOW_GUI_NORMAL;
// A short wait keeps the windows responsive and lets a closed window be
// noticed; waiting without limit would never return once one is closed.
constexpr int KEY_POLL_MS = 30;
// While the windows are being shown and placed, the toolkit is given a
// moment at a time, for about a second in all at each step.
constexpr int SETTLE_POLL_MS = 1;
constexpr int SETTLE_POLLS = 1000;
constexpr int PLACING_TRIES = 3;
constexpr int MOVE_POLLS = 200;
constexpr int RECHECK_POLLS = 100;

// A key pressed while the windows were being placed; it is the sample's
// key press.
bool key_pressed_early = false;
// The frame the window manager put around an earlier sample's window, and
// how far from where the toolkit was asked to move it the window's outer
// corner then stood.
FrameExtents known_frame;
cv::Point known_move_offset;

void let_toolkit_work() {
  if (cv::waitKey(SETTLE_POLL_MS) >= 0 || take_key_pressed()) {
    key_pressed_early = true;
  }
}

struct PairOnScreen {
  WindowOnScreen orig;
  WindowOnScreen result;
};

// The X windows of this sample's pair, found once they are mapped. Each
// sample's windows are new ones; the last sample's may linger a moment.
struct PairIds {
  Window orig = None;
  Window result = None;
};
PairIds current_ids;
PairIds previous_ids;

PairOnScreen measure_pair(Display* display) {
  if (current_ids.orig == None) {
    current_ids.orig = find_window(display, ORIG_WINDOW, previous_ids.orig);
  }
  if (current_ids.result == None) {
    current_ids.result =
        find_window(display, RESULT_WINDOW, previous_ids.result);
  }
  return {measure_window(display, current_ids.orig),
          measure_window(display, current_ids.result)};
}

// The toolkit may map a window small and size it for its picture after;
// a window smaller than its picture is not standing yet.
bool has_client_size(const WindowOnScreen& window, cv::Size size,
                     bool exactly) {
  const cv::Size client = window.client.size();
  return window.found &&
         (exactly ? client == size
                  : client.width >= size.width && client.height >= size.height);
}

// Waits until both windows are mapped, framed if a window manager frames
// them, and of the given client size (or at least that large).
PairOnScreen wait_until_standing(Display* display, bool managed,
                                 cv::Size client, bool exactly) {
  PairOnScreen pair;
  for (int poll = 0; poll < SETTLE_POLLS; ++poll) {
    pair = measure_pair(display);
    const bool framed = !managed || (pair.orig.framed && pair.result.framed);
    const bool sized = has_client_size(pair.orig, client, exactly) &&
                       has_client_size(pair.result, client, exactly);
    if (pair.orig.found && pair.result.found && framed && sized) break;
    let_toolkit_work();
  }
  return pair;
}

// The pictures as shown: scaled for the screen only, the saved picture
// keeps its size.
using ShownPair = PairPictures;

ShownPair scale_pair(cv::Size shown, const cv::Mat& Orig_image,
                     const cv::Mat& Result_image) {
  if (shown == Orig_image.size()) return {Orig_image, Result_image};
  ShownPair pair;
  cv::resize(Orig_image, pair.orig, shown, 0, 0, cv::INTER_AREA);
  cv::resize(Result_image, pair.result, shown, 0, 0, cv::INTER_AREA);
  return pair;
}

// Scaling a large pair takes about as long as the toolkit takes to create
// two windows, so the two are done side by side; a pair shown as it is, or
// one for which no thread is to be had, is made when it is needed.
std::future<ShownPair> scale_meanwhile(cv::Size shown,
                                       const cv::Mat& Orig_image,
                                       const cv::Mat& Result_image) {
  const std::launch when = shown == Orig_image.size()
                               ? std::launch::deferred
                               : std::launch::async | std::launch::deferred;
  return std::async(when, scale_pair, shown, Orig_image, Result_image);
}

void show_pair(const ShownPair& pair) {
  cv::imshow(ORIG_WINDOW, pair.orig);
  cv::imshow(RESULT_WINDOW, pair.result);
}

void open_windows() {
  cv::namedWindow(ORIG_WINDOW, WINDOW_FLAGS);
  cv::namedWindow(RESULT_WINDOW, WINDOW_FLAGS);
  take_pair_input();
}

// The client size a window takes for a picture of size `shown`, given that
// it took `client` for one of `before`: the toolkit pads a picture smaller
// than its smallest window, and the padding stays.
cv::Size client_for(cv::Size shown, cv::Size before, cv::Size client) {
  return {client.width > before.width ? std::max(shown.width, client.width)
                                      : shown.width,
          client.height > before.height ? std::max(shown.height, client.height)
                                        : shown.height};
}

// Moves the window so that its outer rectangle's corner lands on `target`;
// false when it stood there already. The toolkit's move may or may not
// count the frame; the offset it leaves is measured, kept for later
// moves, and taken off on the next try. Only a move that has landed
// teaches it: on a busy machine the window may not have moved yet when
// the polls run out.
bool move_outer(Display* display, const char* name, Window id,
                cv::Point target) {
  WindowOnScreen window = measure_window(display, id);
  bool moved = false;
  for (int attempt = 0; attempt < PLACING_TRIES && window.found; ++attempt) {
    if (window.outer().tl() == target) return moved;
    const cv::Point before = window.outer().tl();
    const cv::Point asked = target - known_move_offset;
    cv::moveWindow(name, asked.x, asked.y);
    moved = true;
    // The move lands after a round trip through the toolkit and the window
    // manager.
    for (int poll = 0; poll < MOVE_POLLS && window.outer().tl() != target;
         ++poll) {
      let_toolkit_work();
      window = measure_window(display, id);
      if (!window.found) return moved;
    }
    if (window.outer().tl() != before) {
      known_move_offset = window.outer().tl() - asked;
    }
  }
  return moved;
}

// Asks for the places the windows will most likely take, from what earlier
// samples taught, before they are shown: a window manager then maps them
// there, and the placing after mapping has little or nothing left to do.
void ask_for_places(cv::Size shown, cv::Rect area) {
  const cv::Size outer(shown.width + known_frame.left + known_frame.right,
                       shown.height + known_frame.top + known_frame.bottom);
  const PairPlaces places = place_pair(outer, outer, area);
  const cv::Point orig = places.orig - known_move_offset;
  const cv::Point result = places.result - known_move_offset;
  cv::moveWindow(ORIG_WINDOW, orig.x, orig.y);
  cv::moveWindow(RESULT_WINDOW, result.x, result.y);
}

// Once it learns the window manager's frame, which on a busy machine may
// come after the windows were placed, the toolkit may move a window by
// the frame again. After any move both are looked at again a moment
// later; windows that stood in place from the start cost nothing.
void place(Display* display, const PairOnScreen& pair, cv::Rect area) {
  if (!pair.orig.found || !pair.result.found) return;
  const PairPlaces places =
      place_pair(pair.orig.outer().size(), pair.result.outer().size(), area);
  for (int round = 0; round < PLACING_TRIES; ++round) {
    const bool orig_moved =
        move_outer(display, ORIG_WINDOW, current_ids.orig, places.orig);
    const bool result_moved =
        move_outer(display, RESULT_WINDOW, current_ids.result, places.result);
    if (!orig_moved && !result_moved) return;
    for (int poll = 0; poll < RECHECK_POLLS; ++poll) let_toolkit_work();
  }
}

// A window the user has closed is gone; so is the toolkit's state once both
// are, and asking about it then throws.
bool window_open(const char* name) {
  try {
    return cv::getWindowProperty(name, cv::WND_PROP_VISIBLE) >= 1;
  } catch (const cv::Exception&) {
    return false;
  }
}

}  // namespace

void show_windows(const cv::Mat& Orig_image, const cv::Mat& Result_image,
                  Display* display) {
  key_pressed_early = false;
  previous_ids = current_ids;
  current_ids = PairIds{};
  const PairPictures full_size{Orig_image, Result_image};
  if (display == nullptr) {
    open_windows();
    show_pair(full_size);
    start_zooming(full_size, full_size);
    return;
  }
  const cv::Rect area = usable_area(display);
  const bool managed = window_manager_running(display);
  cv::Size shown = shown_size(Orig_image.size(), known_frame, area);
  std::future<ShownPair> scaled =
      scale_meanwhile(shown, Orig_image, Result_image);
  open_windows();
  ask_for_places(shown, area);
  ShownPair fitted = scaled.get();
  show_pair(fitted);
  PairOnScreen pair = wait_until_standing(display, managed, shown, false);
  if (pair.orig.found) {
    // The first sample learns the frame only now; the size may change.
    known_frame = pair.orig.frame;
    const cv::Size refitted = shown_size(Orig_image.size(), known_frame, area);
    if (refitted != shown) {
      fitted = scale_pair(refitted, Orig_image, Result_image);
      show_pair(fitted);
      pair = wait_until_standing(
          display, managed,
          client_for(refitted, shown, pair.orig.client.size()), true);
      shown = refitted;
    }
  }
  place(display, pair, area);
  start_zooming(full_size, fitted);
}

void wait_for_key() {
  if (!key_pressed_early) {
    while (cv::waitKey(KEY_POLL_MS) < 0 && !take_key_pressed()) {
      if (!window_open(ORIG_WINDOW) || !window_open(RESULT_WINDOW)) break;
    }
  }
  // The pictures are the run's again: the result picture is about to be
  // saved.
  stop_zooming();
}

void close_windows() {
  stop_zooming();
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
