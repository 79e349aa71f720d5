/*
 * Keeps one-row CV_32SC1 matrices for reuse in a list guarded by kept_lock: keep_map_memory puts
 * them in, and take_map_memory hands out one of exactly the width asked for, or makes a new one.
 */
#include "analysis/map_memory.h"

#include <mutex>
#include <utility>
#include <vector>

#include "support/large_pages.h"

namespace objcount {

namespace {

std::mutex kept_lock;
std::vector<cv::Mat>& kept() {
  static std::vector<cv::Mat> memory;
  return memory;
}

}  // namespace

cv::Mat take_map_memory(int count) {
  {
    const std::lock_guard<std::mutex> held(kept_lock);
    std::vector<cv::Mat>& memory = kept();
    for (std::size_t k = 0; k < memory.size(); ++k) {
      if (memory[k].cols != count) continue;
      // Its elements still hold what the last user wrote.
      cv::Mat taken = std::move(memory[k]);
      memory.erase(memory.begin() + static_cast<std::ptrdiff_t>(k));
      return taken;
    }
  }
  cv::Mat fresh(1, count, CV_32SC1);
  prefer_large_pages(fresh);
  return fresh;
}

void keep_map_memory(cv::Mat& memory) {
  // Still in use elsewhere (a view of it kept for the windows, say), it
  // goes with its last user.
  const bool alone = memory.u != nullptr && memory.u->refcount == 1 &&
                     memory.rows == 1 && memory.type() == CV_32SC1;
  // Moved out whether or not it is kept, so the caller's matrix ends up empty either way.
  cv::Mat given = std::move(memory);
  if (!alone) return;
  const std::lock_guard<std::mutex> held(kept_lock);
  std::vector<cv::Mat>& memory_kept = kept();
  if (static_cast<int>(memory_kept.size()) >= MAPS_KEPT) {
    // The list is full: the matrix kept longest makes room.
    memory_kept.erase(memory_kept.begin());
  }
  memory_kept.push_back(std::move(given));
}

void let_go_of_map_memory() {
  // Declared before the lock and so destroyed after it: the memory is released once the mutex is
  // free.
  std::vector<cv::Mat> freed;
  const std::lock_guard<std::mutex> held(kept_lock);
  freed.swap(kept());
}

}  // namespace objcount
