#include "display/windows/windows.h"

#include <chrono>
#include <future>

#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include "analysis/common/display_range.h"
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
// moment at a time.
constexpr int SETTLE_POLL_MS = 1;

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::milliseconds;
// How long the windows are given to stand (mapped, framed, sized) at each
// step of their showing, and how long their placing may take in all, its
// moves and the looks again after them included; past either, the windows
// are left as they stand. A move that has not landed within MOVE_LANDING
// is asked for again, at most MOVE_ATTEMPTS times.
constexpr Milliseconds STANDING_LIMIT(1000);
constexpr Milliseconds PLACING_LIMIT(2000);
constexpr Milliseconds MOVE_LANDING(200);
constexpr int MOVE_ATTEMPTS = 3;
constexpr Milliseconds RECHECK_AFTER(100);

void let_toolkit_work(WindowsState& state) {
  const int key = cv::waitKey(SETTLE_POLL_MS);
  if (key >= 0 || take_key_pressed(state.zoom)) {
    state.key_pressed_early = true;
    state.early_key = key;
  }
}

// Lets the toolkit work until `until`, or until `done` says so.
template <typename Done>
void let_toolkit_work_until(WindowsState& state, Clock::time_point until,
                            const Done& done) {
  while (!done() && Clock::now() < until) let_toolkit_work(state);
}

struct PairOnScreen {
  WindowOnScreen orig;
  WindowOnScreen result;
};

PairOnScreen measure_pair(WindowsState& state) {
  Display* display = state.display;
  PairIds& ids = state.current_ids;
  if (ids.orig == None) {
    ids.orig = find_window(display, ORIG_WINDOW, state.previous_ids.orig);
  }
  if (ids.result == None) {
    ids.result = find_window(display, RESULT_WINDOW, state.previous_ids.result);
  }
  return {measure_window(display, ids.orig),
          measure_window(display, ids.result)};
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
PairOnScreen wait_until_standing(WindowsState& state, bool managed,
                                 cv::Size client, bool exactly) {
  PairOnScreen pair;
  const auto standing = [&] {
    pair = measure_pair(state);
    const bool framed = !managed || (pair.orig.framed && pair.result.framed);
    const bool sized = has_client_size(pair.orig, client, exactly) &&
                       has_client_size(pair.result, client, exactly);
    return pair.orig.found && pair.result.found && framed && sized;
  };
  let_toolkit_work_until(state, Clock::now() + STANDING_LIMIT, standing);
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
// two windows, so the two are done side by side, on the run's threads; a
// pair shown as it is, or one with nowhere to be scaled aside, is made
// when it is needed.
std::future<ShownPair> scale_meanwhile(cv::Size shown,
                                       const cv::Mat& Orig_image,
                                       const cv::Mat& Result_image,
                                       const WorkAside& aside) {
  if (shown == Orig_image.size() || aside.run == nullptr) {
    return std::async(std::launch::deferred, scale_pair, shown, Orig_image,
                      Result_image);
  }
  std::promise<ShownPair> scaled;
  std::future<ShownPair> outcome = scaled.get_future();
  aside.run(aside.threads, task_of([scaled = std::move(scaled), shown,
                                    Orig_image, Result_image]() mutable {
              try {
                scaled.set_value(scale_pair(shown, Orig_image, Result_image));
              } catch (...) {
                scaled.set_exception(std::current_exception());
              }
            }));
  return outcome;
}

void show_pair(const ShownPair& pair) {
  cv::imshow(ORIG_WINDOW, pair.orig);
  cv::imshow(RESULT_WINDOW, pair.result);
}

void open_windows(WindowsState& state) {
  cv::namedWindow(ORIG_WINDOW, WINDOW_FLAGS);
  cv::namedWindow(RESULT_WINDOW, WINDOW_FLAGS);
  take_pair_input(state.zoom);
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

// Moves the window so that its outer rectangle's corner lands on `target`,
// by `deadline`; false when it stood there already. The toolkit's move may
// or may not count the frame; the offset it leaves is measured, kept for
// later moves, and taken off on the next try. Only a move that has landed
// teaches it: on a busy machine the window may not have moved yet when
// its time runs out.
bool move_outer(WindowsState& state, const char* name, Window id,
                cv::Point target, Clock::time_point deadline) {
  WindowOnScreen window = measure_window(state.display, id);
  bool moved = false;
  for (int attempt = 0;
       attempt < MOVE_ATTEMPTS && window.found && Clock::now() < deadline;
       ++attempt) {
    if (window.outer().tl() == target) return moved;
    const cv::Point before = window.outer().tl();
    const cv::Point asked = target - state.known_move_offset;
    cv::moveWindow(name, asked.x, asked.y);
    moved = true;
    // The move lands after a round trip through the toolkit and the window
    // manager.
    let_toolkit_work_until(
        state, std::min(deadline, Clock::now() + MOVE_LANDING), [&] {
          window = measure_window(state.display, id);
          return !window.found || window.outer().tl() == target;
        });
    if (!window.found) return moved;
    if (window.outer().tl() != before) {
      state.known_move_offset = window.outer().tl() - asked;
    }
  }
  return moved;
}

// Asks for the places the windows will most likely take, from what earlier
// samples taught, before they are shown: a window manager then maps them
// there, and the placing after mapping has little or nothing left to do.
void ask_for_places(const WindowsState& state, cv::Size shown, cv::Rect area) {
  const FrameExtents& frame = state.known_frame;
  const cv::Size outer(shown.width + frame.left + frame.right,
                       shown.height + frame.top + frame.bottom);
  const PairPlaces places = place_pair(outer, outer, area);
  const cv::Point orig = places.orig - state.known_move_offset;
  const cv::Point result = places.result - state.known_move_offset;
  cv::moveWindow(ORIG_WINDOW, orig.x, orig.y);
  cv::moveWindow(RESULT_WINDOW, result.x, result.y);
}

// Once it learns the window manager's frame, which on a busy machine may
// come after the windows were placed, the toolkit may move a window by
// the frame again. After any move both are looked at again a moment
// later; windows that stood in place from the start cost nothing.
void place(WindowsState& state, const PairOnScreen& pair, cv::Rect area) {
  if (!pair.orig.found || !pair.result.found) return;
  const PairPlaces places =
      place_pair(pair.orig.outer().size(), pair.result.outer().size(), area);
  const Clock::time_point deadline = Clock::now() + PLACING_LIMIT;
  while (Clock::now() < deadline) {
    const bool orig_moved = move_outer(
        state, ORIG_WINDOW, state.current_ids.orig, places.orig, deadline);
    const bool result_moved =
        move_outer(state, RESULT_WINDOW, state.current_ids.result,
                   places.result, deadline);
    if (!orig_moved && !result_moved) return;
    let_toolkit_work_until(state,
                           std::min(deadline, Clock::now() + RECHECK_AFTER),
                           [] { return false; });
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

// What the pair tells at the pointer, from the analysis of the sample.
SampleFacts facts_of(const ShownSample& sample) {
  SampleFacts facts;
  facts.Orig_image = sample.Orig_image;
  facts.FinalLabel_image = sample.FinalLabel_image;
  facts.Image_name = sample.Image_name;
  facts.level = sample.level;
  facts.min_area = sample.min_area;
  facts.region_count = sample.region_count;
  const auto entries = static_cast<std::size_t>(sample.region_count) + 1;
  facts.Gravity.assign(sample.Gravity, sample.Gravity + entries);
  facts.Area.assign(sample.Area, sample.Area + entries);
  facts.max_area = sample.max_area;
  facts.Components_image = sample.Components_image;
  if (sample.verdicts != nullptr) {
    facts.verdicts.assign(sample.verdicts,
                          sample.verdicts + sample.verdict_count);
  }
  return facts;
}

}  // namespace

void show_windows(WindowsState& state, const ShownSample& sample,
                  Display* display) {
  // A 16-bit picture is shown stretched; the readouts read it as stored.
  const cv::Mat Orig_image = shown_picture(sample.Orig_image);
  const cv::Mat& Result_image = sample.Result_image;
  state.display = display;
  state.key_pressed_early = false;
  state.early_key = -1;
  state.previous_ids = state.current_ids;
  state.current_ids = PairIds{};
  const PairPictures full_size{Orig_image, Result_image};
  if (display == nullptr) {
    open_windows(state);
    show_pair(full_size);
    start_zooming(state.zoom, full_size, full_size, facts_of(sample));
    return;
  }
  const cv::Rect area = usable_area(display);
  const bool managed = window_manager_running(display);
  cv::Size shown = shown_size(Orig_image.size(), state.known_frame, area);
  std::future<ShownPair> scaled =
      scale_meanwhile(shown, Orig_image, Result_image, sample.aside);
  open_windows(state);
  ask_for_places(state, shown, area);
  ShownPair fitted = scaled.get();
  show_pair(fitted);
  PairOnScreen pair = wait_until_standing(state, managed, shown, false);
  if (pair.orig.found) {
    // The first sample learns the frame only now; the size may change.
    state.known_frame = pair.orig.frame;
    const cv::Size refitted =
        shown_size(Orig_image.size(), state.known_frame, area);
    if (refitted != shown) {
      fitted = scale_pair(refitted, Orig_image, Result_image);
      show_pair(fitted);
      pair = wait_until_standing(
          state, managed, client_for(refitted, shown, pair.orig.client.size()),
          true);
      shown = refitted;
    }
  }
  place(state, pair, area);
  start_zooming(state.zoom, full_size, fitted, facts_of(sample));
}

int wait_for_key(WindowsState& state) {
  int key = state.early_key;
  if (!state.key_pressed_early) {
    while ((key = cv::waitKey(KEY_POLL_MS)) < 0 &&
           !take_key_pressed(state.zoom)) {
      if (!window_open(ORIG_WINDOW) || !window_open(RESULT_WINDOW)) break;
    }
  }
  // The pictures are the run's again: the result picture, written while
  // the windows stood, is about to take its name.
  stop_zooming(state.zoom);
  return key;
}

void close_windows(WindowsState& state) {
  stop_zooming(state.zoom);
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
