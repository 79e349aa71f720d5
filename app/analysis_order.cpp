#include "app/analysis_order.h"

#include <algorithm>
#include <utility>

#include "analysis/common/map_memory.h"

namespace objcount {

namespace {

bool cancelled_at(const void* context, int n) {
  return is_cancelled(*static_cast<const AnalysisOrder*>(context), n);
}

// The lowest picture in flight that is not being analysed; INT_MAX for
// none.
int lowest_not_running(const AnalysisOrder& order) {
  for (const int n : order.in_flight) {
    if (order.running.count(n) == 0) return n;
  }
  return INT_MAX;
}

// Whether picture n, waiting, may begin now: the lowest waiting, with a
// slot free that is not kept for a lower picture still on its way.
bool may_begin(const AnalysisOrder& order, int n) {
  const int running = static_cast<int>(order.running.size());
  if (running >= order.slots || *order.waiting.begin() != n) return false;
  return running + 1 < order.slots || n <= lowest_not_running(order);
}

}  // namespace

AnalysisTurn::AnalysisTurn(AnalysisOrder& order, int n)
    : order_(order), n_(n), abandon_({&order, n, cancelled_at}) {
  std::unique_lock<std::mutex> held(order_.lock);
  order_.waiting.insert(n_);
  order_.changed.wait(
      held, [&] { return is_cancelled(order_, n_) || may_begin(order_, n_); });
  order_.waiting.erase(n_);
  granted_ = !is_cancelled(order_, n_);
  if (granted_) {
    order_.running.insert(n_);
    if (!order_.label_images.empty()) {
      label_image_ = std::move(order_.label_images.back());
      order_.label_images.pop_back();
    }
  }
  held.unlock();
  // The next waiting may be the lowest now, with a slot free.
  order_.changed.notify_all();
}

AnalysisTurn::~AnalysisTurn() {
  if (!granted_) return;
  {
    const std::lock_guard<std::mutex> held(order_.lock);
    order_.running.erase(n_);
    if (!label_image_.empty()) {
      order_.label_images.push_back(std::move(label_image_));
    }
  }
  order_.changed.notify_all();
}

void enter_order(AnalysisOrder& order, int n) {
  const std::lock_guard<std::mutex> held(order.lock);
  order.in_flight.insert(n);
}

void leave_order(AnalysisOrder& order, int n) {
  {
    const std::lock_guard<std::mutex> held(order.lock);
    order.in_flight.erase(n);
  }
  order.changed.notify_all();
}

void cancel_from(AnalysisOrder& order, int n) {
  {
    const std::lock_guard<std::mutex> held(order.lock);
    if (n < order.cancelled_from.load()) order.cancelled_from.store(n);
  }
  order.changed.notify_all();
}

bool is_cancelled(const AnalysisOrder& order, int n) {
  return n >= order.cancelled_from.load();
}

void start_over_at(AnalysisOrder& order) {
  std::vector<cv::Mat> freed;
  {
    const std::lock_guard<std::mutex> held(order.lock);
    order.cancelled_from.store(INT_MAX);
    freed.swap(order.label_images);
  }
  // The partings' maps kept go with them.
  let_go_of_map_memory();
  order.changed.notify_all();
}

}  // namespace objcount
