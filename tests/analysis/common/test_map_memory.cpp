// The partings' maps and the label images are kept from picture to
// picture: memory done with serves the next map of its size, or the next
// label image of its size and type, and memory still in use elsewhere is
// never kept.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include "analysis/common/map_memory.h"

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

// As many maps are kept as the pictures parted at once take: each
// picture's two serve the next pictures.
TEST(MapMemory, EachPicturePartedAtOnceKeepsItsMaps) {
  for (const int pictures : {2, 4, 8}) {
    SCOPED_TRACE(pictures);
    objcount::let_go_of_map_memory();
    objcount::keep_maps_for(pictures);
    std::vector<cv::Mat> maps;
    std::vector<const uchar*> where;
    for (int k = 0; k < 2 * pictures; ++k) {
      maps.push_back(objcount::take_map_memory(700));
      where.push_back(maps.back().data);
    }
    for (cv::Mat& map : maps) objcount::keep_map_memory(map);
    int served = 0;
    for (int k = 0; k < 2 * pictures; ++k) {
      const cv::Mat again = objcount::take_map_memory(700);
      served += std::count(where.begin(), where.end(), again.data) > 0 ? 1 : 0;
    }
    EXPECT_EQ(served, 2 * pictures);
  }
  objcount::keep_maps_for(1);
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

// A label image made wider leaves its narrow memory for the next
// picture's, which leaves the wide one for that picture's widening; an
// image of another size or type is made fresh, and one still shown
// elsewhere is not kept.
TEST(MapMemory, LabelImagesOfEachTypeServeTheNextPicture) {
  objcount::let_go_of_map_memory();
  const cv::Size size(40, 30);
  cv::Mat labels;
  objcount::refit_label_image(labels, size, CV_8UC1);
  ASSERT_EQ(labels.size(), size);
  ASSERT_EQ(labels.type(), CV_8UC1);
  const uchar* narrow = labels.data;
  objcount::refit_label_image(labels, size, CV_8UC1);
  EXPECT_EQ(labels.data, narrow);  // already fits: left as it is
  objcount::refit_label_image(labels, size, CV_16UC1);
  ASSERT_EQ(labels.type(), CV_16UC1);
  const uchar* wide = labels.data;
  objcount::refit_label_image(labels, size, CV_8UC1);
  EXPECT_EQ(labels.data, narrow);
  objcount::refit_label_image(labels, size, CV_16UC1);
  EXPECT_EQ(labels.data, wide);

  objcount::refit_label_image(labels, size, CV_32SC1);
  EXPECT_EQ(labels.type(), CV_32SC1);
  EXPECT_NE(labels.data, wide);
  // A picture of another size: nothing kept serves it.
  objcount::refit_label_image(labels, cv::Size(41, 30), CV_16UC1);
  EXPECT_EQ(labels.size(), cv::Size(41, 30));
  EXPECT_EQ(labels.type(), CV_16UC1);

  const cv::Mat shown = labels;
  const uchar* in_use = labels.data;
  objcount::refit_label_image(labels, size, CV_8UC1);
  objcount::refit_label_image(labels, size, CV_32SC1);
  EXPECT_NE(labels.data, in_use);
  EXPECT_EQ(shown.data, in_use);
  objcount::let_go_of_map_memory();
}

}  // namespace
