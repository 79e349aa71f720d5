/*
 * Checks the arithmetic that lays two equally large pictures side by side on a screen, without
 * opening a window. One half works out the size at which a framed pair fits the work area, the
 * other where its two windows go. Sizes and margins are whole pixels, rounded down.
 */
#include <gtest/gtest.h>

#include "display/windows/pair_layout.h"

namespace {

using objcount::FrameExtents;

struct FitCase {
  const char* name;
  cv::Size picture;
  FrameExtents frame;
  cv::Rect area;
  cv::Size shown;
};

// The first two extents add to the width and the last two to the height: 2 * (953 + 2) + 10 = 1920
// and 1059 + 21 = 1080, the largest picture shown unscaled.
const FrameExtents OPENBOX{1, 1, 20, 1};
const cv::Rect FULL_HD(0, 0, 1920, 1080);

// The pair needs both pictures, both frames and the gap of 10 side by side.
const FitCase FIT_CASES[] = {
    {"fits with room", {640, 480}, OPENBOX, FULL_HD, {640, 480}},
    {"fits to the pixel", {953, 1059}, OPENBOX, FULL_HD, {953, 1059}},
    {"one pixel too wide", {954, 400}, OPENBOX, FULL_HD, {953, 399}},
    {"one pixel too high", {400, 1060}, OPENBOX, FULL_HD, {399, 1059}},
    {"12 MP", {4000, 3000}, OPENBOX, FULL_HD, {953, 714}},
    {"column, height decides", {180, 1800}, OPENBOX, FULL_HD, {105, 1059}},
    {"strip, width decides", {3200, 120}, OPENBOX, FULL_HD, {953, 35}},
    {"no frames, small screen", {640, 480}, {}, {0, 0, 1024, 768}, {507, 380}},
    {"work area offset by a panel",
     {1000, 500},
     {},
     {0, 30, 1024, 738},
     {507, 253}},
    {"tiny picture", {1, 1}, OPENBOX, FULL_HD, {1, 1}},
    {"scaled never below one pixel",
     {6000, 1},
     {},
     {0, 0, 1024, 768},
     {507, 1}},
};

TEST(PairLayout, ShowsThePictureAsIsWhenThePairFitsElseScaledAlike) {
  for (const FitCase& c : FIT_CASES) {
    SCOPED_TRACE(c.name);
    // The tighter side sets one scale for both: 4000 x 3000 gets 953 wide, and 714.75 high becomes
    // 714. A side that would round to 0 stays 1.
    EXPECT_EQ(objcount::shown_size(c.picture, c.frame, c.area), c.shown);
  }
}

// Across, (1920 - 402 - 10 - 402) / 2 = 553 is left on each side; down, (1050 - 321) / 2 gives
// 364, counted from the area's top at 30.
TEST(PairLayout, CentresThePairSideBySideInTheArea) {
  const objcount::PairPlaces places =
      objcount::place_pair({402, 321}, {402, 321}, {0, 30, 1920, 1050});
  EXPECT_EQ(places.orig, cv::Point(553, 30 + 364));
  EXPECT_EQ(places.result, cv::Point(553 + 402 + 10, 30 + 364));
}

// The pair needs 250 x 90 in 200 x 80; centring would give negative margins and put the left
// window at x = -20, off the area.
TEST(PairLayout, APairLargerThanTheAreaStartsAtItsTopLeft) {
  // Windows padded to the toolkit's smallest size on a tiny screen.
  const objcount::PairPlaces places =
      objcount::place_pair({120, 90}, {120, 90}, {5, 7, 200, 80});
  EXPECT_EQ(places.orig, cv::Point(5, 7));
  EXPECT_EQ(places.result, cv::Point(5 + 120 + 10, 7));
}

}  // namespace
