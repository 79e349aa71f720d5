/*
 * Reads the desktop's usable area and the state of this process's windows from X properties,
 * XRandR and window attributes. Each public function holds an IgnoredXErrors guard while it
 * queries, so a failed request shows up as an empty or not-found result. The helpers set no guard
 * of their own and rely on their caller's. Where the window manager or XRandR gives no answer, the
 * area falls back step by step to the whole screen.
 */
#include "display/windows/x_desktop.h"

#include <cstring>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrandr.h>
#include <unistd.h>

#include "display/windows/window_search.h"

namespace objcount {

namespace {

// A window can vanish between finding it and asking about it; the error
// that causes must not end the process, as Xlib's default handler would.
int ignore_x_error(Display*, XErrorEvent*) { return 0; }

// The error handler belongs to the whole process, not to one display, so the guard keeps the
// previous one and puts it back when its scope ends.
struct IgnoredXErrors {
  Display* display;
  XErrorHandler previous;
  explicit IgnoredXErrors(Display* d)
      : display(d), previous(XSetErrorHandler(ignore_x_error)) {}
  // Errors arrive asynchronously. The sync brings in those of requests already sent while they are
  // still ignored; without it a late one would reach the previous handler.
  ~IgnoredXErrors() {
    XSync(display, False);
    XSetErrorHandler(previous);
  }
  IgnoredXErrors(const IgnoredXErrors&) = delete;
  IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;
};

// Up to `count` 32-bit values of a property (Xlib hands them as longs).
std::vector<long> long_property(Display* display, Window window,
                                const char* name, Atom type, long count) {
  Atom actual_type = None;
  int format = 0;
  unsigned long items = 0, remaining = 0;
  unsigned char* data = nullptr;
  std::vector<long> values;
  const Atom property = XInternAtom(display, name, False);
  if (XGetWindowProperty(display, window, property, 0, count, False, type,
                         &actual_type, &format, &items, &remaining,
                         &data) == Success &&
      data != nullptr) {
    // On a type mismatch the server returns the actual type and no items, so the caller gets an
    // empty vector, as for a missing property.
    if (actual_type == type && format == 32) {
      const long* longs = reinterpret_cast<const long*>(data);
      values.assign(longs, longs + items);
    }
    XFree(data);
  }
  return values;
}

cv::Rect primary_monitor(Display* display, Window root) {
  const cv::Rect screen(0, 0, DisplayWidth(display, DefaultScreen(display)),
                        DisplayHeight(display, DefaultScreen(display)));
  int event_base = 0, error_base = 0;
  if (!XRRQueryExtension(display, &event_base, &error_base)) return screen;
  const RROutput primary = XRRGetOutputPrimary(display, root);
  // The Current variant returns what the server already knows, without probing the outputs again,
  // which can be slow.
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, root);
  if (resources == nullptr) return screen;
  cv::Rect monitor = screen;
  XRROutputInfo* output =
      primary != None ? XRRGetOutputInfo(display, resources, primary) : nullptr;
  if (output != nullptr && output->crtc != None) {
    XRRCrtcInfo* crtc = XRRGetCrtcInfo(display, resources, output->crtc);
    if (crtc != nullptr && crtc->width > 0 && crtc->height > 0) {
      monitor = cv::Rect(crtc->x, crtc->y, static_cast<int>(crtc->width),
                         static_cast<int>(crtc->height));
    }
    if (crtc != nullptr) XRRFreeCrtcInfo(crtc);
  }
  if (output != nullptr) XRRFreeOutputInfo(output);
  XRRFreeScreenResources(resources);
  // Keeps the part on the screen, so callers never get an area reaching beyond it.
  return monitor & screen;
}

cv::Rect work_area(Display* display, Window root) {
  const std::vector<long> desktop =
      long_property(display, root, "_NET_CURRENT_DESKTOP", XA_CARDINAL, 1);
  const long current = desktop.empty() ? 0 : desktop[0];
  // Four values for each desktop, of up to 64 desktops.
  const std::vector<long> areas =
      long_property(display, root, "_NET_WORKAREA", XA_CARDINAL, 256);
  // Desktop 2 starts at index 8 and needs 12 values in the list; a shorter list gives an empty
  // rectangle, which usable_area takes as no announcement.
  const std::size_t at = 4 * static_cast<std::size_t>(current);
  if (areas.size() < at + 4) return {};
  return {static_cast<int>(areas[at]), static_cast<int>(areas[at + 1]),
          static_cast<int>(areas[at + 2]), static_cast<int>(areas[at + 3])};
}

}  // namespace

cv::Rect usable_area(Display* display) {
  IgnoredXErrors guard(display);
  const Window root = DefaultRootWindow(display);
  const cv::Rect monitor = primary_monitor(display, root);
  const cv::Rect announced = work_area(display, root);
  // A work area can span monitors: (0, 27, 3840, 1053) cut to a primary at (1920, 0, 1920, 1080)
  // leaves (1920, 27, 1920, 1053). If the two do not overlap, the monitor is used whole.
  const cv::Rect usable = announced.empty() ? monitor : announced & monitor;
  return usable.empty() ? monitor : usable;
}

bool window_manager_running(Display* display) {
  IgnoredXErrors guard(display);
  return !long_property(display, DefaultRootWindow(display),
                        "_NET_SUPPORTING_WM_CHECK", XA_WINDOW, 1)
              .empty();
}

// With None as passed_over nothing is excluded, since no window has that id.
Window find_window(Display* display, const char* title, Window passed_over) {
  IgnoredXErrors guard(display);
  return find_window_of(display, title, static_cast<long>(::getpid()),
                        {passed_over});
}

WindowOnScreen measure_window(Display* display, Window window) {
  IgnoredXErrors guard(display);
  WindowOnScreen on_screen;
  XWindowAttributes attributes{};
  int x = 0, y = 0;
  Window child = None;
  // The attributes' own x and y are relative to the parent, which may be a frame, so the corner is
  // translated to root coordinates instead.
  if (window == None || !XGetWindowAttributes(display, window, &attributes) ||
      attributes.map_state != IsViewable ||
      !XTranslateCoordinates(display, window, attributes.root, 0, 0, &x, &y,
                             &child)) {
    return on_screen;
  }
  on_screen.found = true;
  on_screen.client = cv::Rect(x, y, attributes.width, attributes.height);
  const std::vector<long> extents =
      long_property(display, window, "_NET_FRAME_EXTENTS", XA_CARDINAL, 4);
  // Four zeros still count as framed: the window manager has answered, and the window simply has
  // no border.
  if (extents.size() == 4) {
    on_screen.framed = true;
    on_screen.frame = {
        static_cast<int>(extents[0]), static_cast<int>(extents[1]),
        static_cast<int>(extents[2]), static_cast<int>(extents[3])};
  }
  return on_screen;
}

}  // namespace objcount
