// The analyses' order: at most so many at once, the lowest picture first
// among those waiting; the label images lent from turn to turn; a stop
// that ends every later turn, tells the waiters at once and gives up the
// analyses running for later pictures.

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "app/analysis_order.h"

namespace objcount {
namespace {

// Pictures 5 down to 0 ask for a turn one after the other, so that the
// first `slots` get one and the rest wait together; then the holders are
// let go one at a time, each only once the one let go before has made
// room for the next. Returns the pictures in the order they were granted.
std::vector<int> turns_taken(int slots, int& most_inside) {
  AnalysisOrder order;
  order.slots = slots;
  std::mutex lock;
  std::condition_variable changed;
  std::vector<int> turns;
  int inside = 0;
  int released = 0;  // holders let go so far, in the order they came in
  most_inside = 0;
  std::vector<std::thread> pictures;
  for (const int n : {5, 4, 3, 2, 1, 0}) {
    pictures.emplace_back([&, n] {
      const AnalysisTurn turn(order, n);
      EXPECT_TRUE(turn.granted());
      std::unique_lock<std::mutex> held(lock);
      const int place = static_cast<int>(turns.size());
      turns.push_back(n);
      most_inside = std::max(most_inside, ++inside);
      changed.notify_all();
      changed.wait(held, [&] { return released > place; });
      --inside;
    });
    // Each asks only once the one before holds its turn or waits.
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      const std::lock_guard<std::mutex> held_order(order.lock);
      const std::lock_guard<std::mutex> held(lock);
      if (static_cast<int>(turns.size() + order.waiting.size()) ==
          static_cast<int>(pictures.size())) {
        break;
      }
    }
  }
  for (int next = 0; next < 6; ++next) {
    std::unique_lock<std::mutex> held(lock);
    // The one let go before has left, and its room is taken.
    changed.wait(held, [&] {
      return static_cast<int>(turns.size()) == std::min(6, slots + next);
    });
    ++released;
    changed.notify_all();
  }
  for (std::thread& picture : pictures) picture.join();
  return turns;
}

TEST(AnalysisOrder, AtMostSoManyAtOnceTheLowestWaitingFirst) {
  for (const int slots : {1, 2, 3}) {
    SCOPED_TRACE(slots);
    int most_inside = 0;
    const std::vector<int> turns = turns_taken(slots, most_inside);
    ASSERT_EQ(turns.size(), 6U);
    // The first `slots` came as they asked (5, then 4 ...); the others
    // waited, and went lowest first.
    const std::vector<int> came(turns.begin(), turns.begin() + slots);
    const std::vector<int> waited(turns.begin() + slots, turns.end());
    EXPECT_EQ(came.front(), 5);
    EXPECT_TRUE(std::is_sorted(waited.begin(), waited.end()));
    EXPECT_EQ(waited.front(), 0);
    EXPECT_EQ(most_inside, slots);
  }
}

TEST(AnalysisOrder, TheLabelImagesAreLentFromTurnToTurn) {
  AnalysisOrder order;
  order.slots = 2;
  const uchar* first = nullptr;
  const uchar* second = nullptr;
  {
    AnalysisTurn one(order, 0);
    AnalysisTurn two(order, 1);
    one.label_image().create(30, 40, CV_8UC1);
    two.label_image().create(30, 40, CV_8UC1);
    first = one.label_image().data;
    second = two.label_image().data;
  }
  AnalysisTurn three(order, 2);
  AnalysisTurn four(order, 3);
  ASSERT_TRUE(three.granted() && four.granted());
  const std::vector<const uchar*> lent = {three.label_image().data,
                                          four.label_image().data};
  EXPECT_NE(std::find(lent.begin(), lent.end(), first), lent.end());
  EXPECT_NE(std::find(lent.begin(), lent.end(), second), lent.end());
}

// A stop ends every later turn, and a waiter is told at once; the order
// starts over with nothing cancelled.
TEST(AnalysisOrder, AStopEndsEveryLaterTurnAndTellsTheWaitersAtOnce) {
  AnalysisOrder order;
  std::vector<std::future<bool>> waiting;
  {
    const AnalysisTurn holding(order, 0);
    for (const int n : {1, 2, 3}) {
      waiting.push_back(std::async(std::launch::async, [&order, n] {
        return AnalysisTurn(order, n).granted();
      }));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    cancel_from(order, 2);
    EXPECT_FALSE(waiting[1].get());
    EXPECT_FALSE(waiting[2].get());
  }
  EXPECT_TRUE(waiting[0].get());
  EXPECT_FALSE(is_cancelled(order, 1));
  EXPECT_TRUE(is_cancelled(order, 2));
  EXPECT_FALSE(AnalysisTurn(order, 5).granted());

  start_over_at(order);
  EXPECT_FALSE(is_cancelled(order, 5));
  EXPECT_TRUE(AnalysisTurn(order, 5).granted());
}

// While a turn is held, the analyses of its thread are given up once the
// run is cancelled from its picture, not before, and not for an earlier
// picture's stop past it.
TEST(AnalysisOrder, AHeldTurnGivesItsAnalysesUpOnceItsPictureIsCancelled) {
  AnalysisOrder order;
  order.slots = 2;
  EXPECT_FALSE(abandoning_now().holds());
  {
    const AnalysisTurn turn(order, 3);
    EXPECT_FALSE(abandoning_now().holds());
    cancel_from(order, 4);
    EXPECT_FALSE(abandoning_now().holds());
    cancel_from(order, 1);
    EXPECT_TRUE(abandoning_now().holds());
    EXPECT_THROW(throw_if_abandoned(), AnalysisAbandoned);
  }
  // Once the turn is over, the thread's analyses are its own again.
  EXPECT_FALSE(abandoning_now().holds());
}

}  // namespace
}  // namespace objcount
