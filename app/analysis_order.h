#pragma once
// The pictures' analyses: up to `slots` at once, the picture the run
// needs soonest (the lowest number) first among those waiting, each on a
// label image lent for its turn and kept for the next. The last free slot
// is kept for the lowest picture in flight that is not being analysed, so
// that a later picture read sooner never keeps the one the run waits for
// from its turn. Each analysis takes its share of the run's threads
// (threads/library_loops.h).
//
// A stop ends the order: once the run is cancelled from picture n, no
// turn of n or a later picture comes, whoever waits for one is told so at
// once, and an analysis running for such a picture is given up at its
// next strip of rows (analysis/common/abandoning.h). The order knows nothing of
// files.
//
//   enter_order      picture n is in flight: it will ask for a turn, or
//   leave_order      say it needs none, once it has had it or will not
//   AnalysisTurn     picture n's turn, waited for as it is made and held
//                    while it exists; granted() false when the order was
//                    cancelled first. While it is held, the analyses this
//                    thread starts are given up once n is cancelled
//   cancel_from      no turn for picture n or any later one
//   is_cancelled     whether picture n's turn will never come
//   start_over_at    nothing is cancelled, and the label images and the
//                    partings' maps kept are freed: for pictures prepared
//                    again one at a time, once nothing else is in flight

#include <atomic>
#include <climits>
#include <condition_variable>
#include <mutex>
#include <set>
#include <vector>

#include <opencv2/core.hpp>

#include "analysis/common/abandoning.h"

namespace objcount {

struct AnalysisOrder {
  std::mutex lock;
  std::condition_variable changed;
  int slots = 1;            // analyses at once
  std::set<int> in_flight;  // entered and not left
  std::set<int> running;
  std::set<int> waiting;
  std::atomic<int> cancelled_from{INT_MAX};  // the first picture without a turn
  std::vector<cv::Mat> label_images;         // kept between turns
};

struct AnalysisTurn {
  AnalysisTurn(AnalysisOrder& order, int n);
  ~AnalysisTurn();
  AnalysisTurn(const AnalysisTurn&) = delete;
  AnalysisTurn& operator=(const AnalysisTurn&) = delete;

  bool granted() const { return granted_; }
  // The label image, the analysis's for the turn; whatever it holds when
  // the turn ends is kept for a later one.
  cv::Mat& label_image() { return label_image_; }

 private:
  AnalysisOrder& order_;
  int n_;
  bool granted_ = false;
  cv::Mat label_image_;
  AbandonWhen abandon_;
};

void enter_order(AnalysisOrder& order, int n);
void leave_order(AnalysisOrder& order, int n);
void cancel_from(AnalysisOrder& order, int n);
bool is_cancelled(const AnalysisOrder& order, int n);
void start_over_at(AnalysisOrder& order);

}  // namespace objcount
