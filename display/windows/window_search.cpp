/*
 * Walks the X window tree depth first from the root and returns the first window that passes
 * is_wanted, unwinding every level of the recursion at once. No X error handler is set here, so a
 * window that vanishes during the walk raises its error in the handler the caller has installed.
 */
#include "display/windows/window_search.h"

#include <cstring>

#include <X11/Xatom.h>

namespace objcount {

namespace {

// Frames of a window manager nest its clients two levels below the root.
constexpr int SEARCH_DEPTH = 3;

long window_pid(Display* display, Window window) {
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL,
                         &type, &format, &count, &after, &data) == Success &&
      data != nullptr && count == 1 && format == 32) {
    pid = *reinterpret_cast<long*>(data);
  }
  // A property of another type fails the test above with count 0 yet may still hand back memory,
  // so freeing depends on data alone.
  if (data != nullptr) XFree(data);
  return pid;
}

bool is_wanted(Display* display, Window window, const char* title, long pid,
               const std::set<Window>& passed_over) {
  if (passed_over.count(window) != 0) return false;
  XWindowAttributes attributes{};
  if (!XGetWindowAttributes(display, window, &attributes) ||
      attributes.map_state != IsViewable) {
    return false;
  }
  char* name = nullptr;
  if (!XFetchName(display, window, &name) || name == nullptr) return false;
  const bool same_title = std::strcmp(name, title) == 0;
  XFree(name);
  // The pid comes last because it costs more requests; a window without one gives -1.
  return same_title && window_pid(display, window) == pid;
}

Window search(Display* display, Window parent, const char* title, long pid,
              const std::set<Window>& passed_over, int depth) {
  Window root = 0, up = 0;
  Window* children = nullptr;
  unsigned int count = 0;
  if (!XQueryTree(display, parent, &root, &up, &children, &count)) return None;
  Window found = None;
  for (unsigned int k = 0; k < count && found == None; ++k) {
    if (is_wanted(display, children[k], title, pid, passed_over)) {
      found = children[k];
    } else if (depth > 1) {
      // From SEARCH_DEPTH 3, the root's children are tried at depth 3, theirs at 2 and the next at
      // 1, where the descent ends.
      found = search(display, children[k], title, pid, passed_over, depth - 1);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace

Window find_window_of(Display* display, const char* title, long pid,
                      const std::set<Window>& passed_over) {
  return search(display, DefaultRootWindow(display), title, pid, passed_over,
                SEARCH_DEPTH);
}

}  // namespace objcount
