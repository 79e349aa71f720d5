#pragma once
// The memory of the large maps a parting of touching objects takes, a
// whole number a pixel, kept from picture to picture. Memory fresh from
// the system is cleared by it page by page as each page is first
// touched, and a parting's passes touch them all at once, on every
// thread; the pictures of a run are mostly of one size, so that what one
// picture's parting is done with serves the next.
//
//   take_map_memory       `count` whole numbers (CV_32SC1, one row), memory
//                         kept of that size where there is any, else fresh
//   keep_map_memory       memory done with, kept for a later picture unless
//                         it is still in use elsewhere or enough is kept
//   refit_label_image     a label image made of a size and type, in memory
//                         kept of that kind where there is any; what it was
//                         before kept for a later picture of that size,
//                         unless it is still in use elsewhere or enough is
//                         kept. Images kept for another size are let go of
//   keep_label_image      a label image done with, kept as refit_label_image
//                         keeps the one it replaces
//   let_go_of_map_memory  all that is kept, maps and label images, handed
//                         back to the system
//   keep_maps_for         as many maps kept as that many pictures parted at
//                         once take
//
// At most MAPS_KEPT maps are kept, the two maps of each of the pictures
// parted at once (two of them, unless keep_maps_for says more), and as
// many label images. A picture of more regions than 8 bits
// number takes its label image wider once its regions are counted, and
// the next picture starts at 8 bits again: each would otherwise be taken
// fresh for every such picture.

#include <opencv2/core.hpp>

namespace objcount {

constexpr int MAPS_A_PARTING = 2;
constexpr int MAPS_KEPT = 2 * MAPS_A_PARTING;

cv::Mat take_map_memory(int count);
void keep_map_memory(cv::Mat& memory);
void refit_label_image(cv::Mat& image, cv::Size size, int type);
void keep_label_image(cv::Mat& image);
void let_go_of_map_memory();
void keep_maps_for(int pictures_at_once);

}  // namespace objcount
