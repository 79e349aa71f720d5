// The analyses' order: at most so many at once, the lowest picture first
// among those waiting; the label images lent from turn to turn; a stop
// that ends every later turn, tells the waiters at once and gives up the
// analyses running for later pictures.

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

// Pictures 5 down to 0 ask for a turn one after the other while the first
// holds its own, so that all wait together: they are granted lowest first,
// never more than `slots` at once, and with more slots than one some run
// side by side.
std::vector<int> turns_taken(int slots, bool& overlapped, int& most_inside) {
  AnalysisOrder order;
  order.slots = slots;
  std::mutex lock;
  std::vector<int> turns;
  int inside = 0;
  most_inside = 0;
  std::promise<void> all_waiting;
  std::shared_future<void> go = all_waiting.get_future().share();
  std::vector<std::thread> pictures;
  for (const int n : {5, 4, 3, 2, 1, 0}) {
    pictures.emplace_back([&, n] {
      const AnalysisTurn turn(order, n);
      EXPECT_TRUE(turn.granted());
      {
        const std::lock_guard<std::mutex> held(lock);
        turns.push_back(n);
        most_inside = std::max(most_inside, ++inside);
      }
      go.wait();
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      const std::lock_guard<std::mutex> held(lock);
      --inside;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  all_waiting.set_value();
  for (std::thread& picture : pictures) picture.join();
  overlapped = most_inside > 1;
  return turns;
}

TEST(AnalysisOrder, AtMostSoManyAtOnceTheLowestWaitingFirst) {
  for (const int slots : {1, 2, 3}) {
    SCOPED_TRACE(slots);
    bool overlapped = false;
    int most_inside = 0;
    const std::vector<int> turns = turns_taken(slots, overlapped, most_inside);
    ASSERT_EQ(turns.size(), 6U);
    // The first `slots` came as they asked (5, then 4 ...); the others
    // waited, and went lowest first.
    std::vector<int> waited(turns.begin() + slots, turns.end());
    EXPECT_TRUE(std::is_sorted(waited.begin(), waited.end()));
    EXPECT_LE(most_inside, slots);
    EXPECT_EQ(overlapped, slots > 1);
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
