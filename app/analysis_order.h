#pragma once
// The samples' analyses, one at a time and in sample order, on one label
// image that each is lent for its turn. Each analysis has every thread of
// the run's pool to itself (the library runs a parallel loop started while
// another runs on its calling thread alone), and the one label image is
// all the run needs of it between turns.
//
// A stop ends the order: once sample n has stopped the run, or the run is
// cancelled from n + 1, no later sample's turn comes, and whoever waits
// for one is told so at once. The order knows nothing of files.
//
//   AnalysisTurn     sample n's turn, waited for as it is made and held
//                    while it exists; granted() false when the order was
//                    cancelled first. It ends as a stop unless the
//                    analysis said it went through (went_through)
//   cancel_from      no turn for sample n or any later one
//   is_cancelled     whether sample n's turn will never come
//   start_over_at    sample n's turn is next and nothing is cancelled: for
//                    samples prepared again once nothing else is in flight

#include <climits>
#include <condition_variable>
#include <mutex>

#include <opencv2/core.hpp>

namespace objcount {

struct AnalysisOrder {
  std::mutex lock;
  std::condition_variable changed;
  int next = 0;                  // the sample whose turn comes next
  int cancelled_from = INT_MAX;  // the first sample without a turn
  cv::Mat FinalLabel_image;      // lent to the sample whose turn it is
};

struct AnalysisTurn {
  AnalysisTurn(AnalysisOrder& order, int n);
  ~AnalysisTurn();
  AnalysisTurn(const AnalysisTurn&) = delete;
  AnalysisTurn& operator=(const AnalysisTurn&) = delete;

  bool granted() const { return granted_; }
  void went_through() { stopped_ = false; }
  // The label image, the analysis's for the turn; whatever it holds when
  // the turn ends is kept for the next.
  cv::Mat& label_image() { return order_.FinalLabel_image; }

 private:
  AnalysisOrder& order_;
  int n_;
  bool granted_ = false;
  bool stopped_ = true;
};

void cancel_from(AnalysisOrder& order, int n);
bool is_cancelled(AnalysisOrder& order, int n);
void start_over_at(AnalysisOrder& order, int n);

}  // namespace objcount
