#pragma once

namespace objcount {

// The borders and title bar a window manager puts around a window.
struct FrameExtents {
  int left = 0;
  int right = 0;
  int top = 0;
  int bottom = 0;
};

}  // namespace objcount
