#pragma once

#include <opencv2/core.hpp>

namespace objcount {

// Asks the kernel to back a freshly created picture with large pages where
// it offers them on request: touching new memory is then a few hundred
// faults for a 12-MP picture instead of tens of thousands. Call before the
// first write to count; harmless where the system says no, and on memory
// already written.
void prefer_large_pages(const cv::Mat& picture);

}  // namespace objcount
