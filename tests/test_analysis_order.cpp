// The analyses' order: one sample at a time, in sample order, whatever
// order the samples come in; the label image lent from turn to turn; a
// stop that ends every later turn, and waiters told at once.

#include <chrono>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "app/analysis_order.h"

namespace objcount {
namespace {

TEST(AnalysisOrder, OneAtATimeInSampleOrder) {
  AnalysisOrder order;
  std::mutex lock;
  std::vector<int> turns;
  int inside = 0;
  bool overlapped = false;
  std::vector<std::thread> samples;
  for (const int n : {3, 1, 2, 0}) {
    samples.emplace_back([&, n] {
      AnalysisTurn turn(order, n);
      ASSERT_TRUE(turn.granted());
      {
        const std::lock_guard<std::mutex> held(lock);
        turns.push_back(n);
        overlapped = overlapped || ++inside > 1;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      {
        const std::lock_guard<std::mutex> held(lock);
        --inside;
      }
      turn.went_through();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  for (std::thread& sample : samples) sample.join();
  EXPECT_EQ(turns, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_FALSE(overlapped);
}

TEST(AnalysisOrder, TheLabelImageIsLentFromTurnToTurn) {
  AnalysisOrder order;
  const uchar* pixels = nullptr;
  {
    AnalysisTurn turn(order, 0);
    turn.label_image().create(30, 40, CV_8UC1);
    pixels = turn.label_image().data;
    turn.went_through();
  }
  AnalysisTurn turn(order, 1);
  ASSERT_TRUE(turn.granted());
  EXPECT_EQ(turn.label_image().data, pixels);
}

// A turn that ends without going through is a stop: no later sample's
// turn comes, and one already waiting is told at once.
TEST(AnalysisOrder, AStopEndsEveryLaterTurn) {
  AnalysisOrder order;
  std::future<bool> later = std::async(
      std::launch::async, [&] { return AnalysisTurn(order, 2).granted(); });
  { const AnalysisTurn turn(order, 0); }  // stopped
  EXPECT_FALSE(later.get());
  EXPECT_FALSE(is_cancelled(order, 0));
  EXPECT_TRUE(is_cancelled(order, 1));
  EXPECT_FALSE(AnalysisTurn(order, 3).granted());

  // Prepared again from sample 0, with nothing else in flight.
  start_over_at(order, 0);
  EXPECT_FALSE(is_cancelled(order, 3));
  AnalysisTurn again(order, 0);
  EXPECT_TRUE(again.granted());
}

TEST(AnalysisOrder, ACancelledRunTellsTheWaitersAtOnce) {
  AnalysisOrder order;
  std::vector<std::future<bool>> waiting;
  for (const int n : {1, 2, 3}) {
    waiting.push_back(std::async(std::launch::async, [&order, n] {
      return AnalysisTurn(order, n).granted();
    }));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  cancel_from(order, 2);
  EXPECT_FALSE(waiting[1].get());
  EXPECT_FALSE(waiting[2].get());
  {
    AnalysisTurn turn(order, 0);
    ASSERT_TRUE(turn.granted());
    turn.went_through();
  }
  EXPECT_TRUE(waiting[0].get());
}

}  // namespace
}  // namespace objcount
