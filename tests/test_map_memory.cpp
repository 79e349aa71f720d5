// The partings' maps are kept from picture to picture: memory done with
// serves the next map of its size, and memory still in use elsewhere is
// never kept.
#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "analysis/map_memory.h"

namespace {

TEST(MapMemory, MemoryDoneWithServesTheNextMapOfItsSize) {
  objcount::let_go_of_map_memory();
  cv::Mat first = objcount::take_map_memory(1000);
  ASSERT_EQ(first.type(), CV_32SC1);
  ASSERT_EQ(first.cols, 1000);
  const uchar* where = first.data;
  objcount::keep_map_memory(first);
  EXPECT_TRUE(first.empty());
  // Another size is taken fresh, and leaves the kept one be.
  const cv::Mat other = objcount::take_map_memory(999);
  EXPECT_NE(other.data, where);
  const cv::Mat again = objcount::take_map_memory(1000);
  EXPECT_EQ(again.data, where);
  objcount::let_go_of_map_memory();
}

TEST(MapMemory, MemoryStillInUseIsNotKept) {
  objcount::let_go_of_map_memory();
  cv::Mat shared = objcount::take_map_memory(500);
  const cv::Mat view = shared.colRange(0, 100);
  const uchar* where = shared.data;
  objcount::keep_map_memory(shared);
  // The view holds the memory still: what is taken is other memory.
  EXPECT_NE(objcount::take_map_memory(500).data, where);
  EXPECT_EQ(view.data, where);
}

}  // namespace
