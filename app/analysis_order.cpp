#include "app/analysis_order.h"

#include <algorithm>

namespace objcount {

AnalysisTurn::AnalysisTurn(AnalysisOrder& order, int n) : order_(order), n_(n) {
  std::unique_lock<std::mutex> held(order_.lock);
  order_.changed.wait(
      held, [&] { return order_.next == n_ || n_ >= order_.cancelled_from; });
  granted_ = n_ < order_.cancelled_from;
}

AnalysisTurn::~AnalysisTurn() {
  if (!granted_) return;
  {
    const std::lock_guard<std::mutex> held(order_.lock);
    order_.next = n_ + 1;
    if (stopped_) {
      order_.cancelled_from = std::min(order_.cancelled_from, n_ + 1);
    }
  }
  order_.changed.notify_all();
}

void cancel_from(AnalysisOrder& order, int n) {
  {
    const std::lock_guard<std::mutex> held(order.lock);
    order.cancelled_from = std::min(order.cancelled_from, n);
  }
  order.changed.notify_all();
}

bool is_cancelled(AnalysisOrder& order, int n) {
  const std::lock_guard<std::mutex> held(order.lock);
  return n >= order.cancelled_from;
}

void start_over_at(AnalysisOrder& order, int n) {
  {
    const std::lock_guard<std::mutex> held(order.lock);
    order.next = n;
    order.cancelled_from = INT_MAX;
  }
  order.changed.notify_all();
}

}  // namespace objcount
