#include "analysis/common/map_memory.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "support/large_pages.h"

namespace objcount {

namespace {

std::mutex kept_lock;
int most_kept = MAPS_KEPT;  // under the lock
std::vector<cv::Mat>& kept() {
  static std::vector<cv::Mat> memory;
  return memory;
}
std::vector<cv::Mat>& kept_label_images() {
  static std::vector<cv::Mat> images;
  return images;
}

bool used_only_here(const cv::Mat& memory) {
  return memory.u != nullptr && memory.u->refcount == 1;
}

// `given` kept at the end of `memory_kept`, the longest kept let go of
// where as many as are kept are kept already.
void keep_last(std::vector<cv::Mat>& memory_kept, cv::Mat given) {
  while (static_cast<int>(memory_kept.size()) >= most_kept) {
    memory_kept.erase(memory_kept.begin());
  }
  memory_kept.push_back(std::move(given));
}

}  // namespace

cv::Mat take_map_memory(int count) {
  {
    const std::lock_guard<std::mutex> held(kept_lock);
    std::vector<cv::Mat>& memory = kept();
    for (std::size_t k = 0; k < memory.size(); ++k) {
      if (memory[k].cols != count) continue;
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
  const bool alone =
      used_only_here(memory) && memory.rows == 1 && memory.type() == CV_32SC1;
  cv::Mat given = std::move(memory);
  if (!alone) return;
  const std::lock_guard<std::mutex> held(kept_lock);
  keep_last(kept(), std::move(given));
}

void refit_label_image(cv::Mat& image, cv::Size size, int type) {
  if (image.size() == size && image.type() == type) return;
  cv::Mat fitting;
  // Let go of outside the lock.
  std::vector<cv::Mat> stale;
  {
    const std::lock_guard<std::mutex> held(kept_lock);
    std::vector<cv::Mat>& images = kept_label_images();
    // Images kept for pictures of another size serve none of this one's.
    for (cv::Mat& kept_image : images) {
      if (kept_image.size() != size) stale.push_back(std::move(kept_image));
    }
    images.erase(std::remove_if(images.begin(), images.end(),
                                [](const cv::Mat& m) { return m.empty(); }),
                 images.end());
    for (std::size_t k = 0; k < images.size(); ++k) {
      if (images[k].type() != type) continue;
      fitting = std::move(images[k]);
      images.erase(images.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
    if (image.size() == size && used_only_here(image) && image.isContinuous()) {
      keep_last(images, image);
    }
  }
  // The image as it was goes here, unless it is kept.
  image = std::move(fitting);
  if (!image.empty()) return;
  image.create(size, type);
  prefer_large_pages(image);
}

void keep_label_image(cv::Mat& image) {
  cv::Mat given = std::move(image);
  if (!used_only_here(given) || !given.isContinuous()) return;
  const std::lock_guard<std::mutex> held(kept_lock);
  keep_last(kept_label_images(), std::move(given));
}

void let_go_of_map_memory() {
  std::vector<cv::Mat> freed;
  std::vector<cv::Mat> freed_images;
  const std::lock_guard<std::mutex> held(kept_lock);
  freed.swap(kept());
  freed_images.swap(kept_label_images());
}

void keep_maps_for(int pictures_at_once) {
  const std::lock_guard<std::mutex> held(kept_lock);
  most_kept = std::max(MAPS_KEPT, MAPS_A_PARTING * pictures_at_once);
}

}  // namespace objcount
