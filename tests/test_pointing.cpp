// What the pointer is told over a sample, from the program's own analysis
// of it: a table of points and their readouts, and the outline of a region
// at 1:1 and at 4x, held to the region's border as its mask gives it.
#include <cstdint>
#include <string>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis/analysis_fixture.h"
#include "display/windows/pointing.h"
#include "display/windows/zoom_view.h"
#include "test_pictures.h"

namespace {

using objcount::PointedKind;
using objcount_test::paint_object;

// 80 x 60: a 10 x 10 square (region 1, first pixel at 20, 10), a region
// along the right edge (region 2, from row 10), a 2 x 2 speck, an L-shape
// whose first pixel is its top-right corner (region 3), and a dim red
// patch (red 30, background).
cv::Mat sample_picture() {
  cv::Mat picture = objcount_test::black_picture(60, 80);
  paint_object(picture, {20, 10, 10, 10});
  paint_object(picture, {72, 10, 8, 30});
  paint_object(picture, {5, 50, 2, 2});
  paint_object(picture, {40, 35, 4, 20});
  paint_object(picture, {30, 51, 10, 4});
  picture(cv::Rect(5, 5, 4, 4)).setTo(cv::Scalar(0, 0, 30));
  return picture;
}

objcount::SampleFacts facts_of(const cv::Mat& picture,
                               const objcount::ObjectRule& rule = {}) {
  const objcount_test::Analysis analysed =
      objcount_test::analyse(picture, 1, objcount_test::Painted::apart, rule);
  objcount::SampleFacts facts;
  facts.Orig_image = picture;
  facts.level = analysed.result.level;
  facts.min_area = rule.min_area;
  facts.FinalLabel_image = analysed.FinalLabel_image;
  facts.Image_name = "Sample1.bmp";
  facts.region_count = analysed.result.region_count;
  for (int k = 0; k <= facts.region_count; ++k) {
    facts.Gravity.push_back(
        analysed.result.Gravity[static_cast<std::size_t>(k)]);
    facts.Area.push_back(analysed.result.Area[static_cast<std::size_t>(k)]);
  }
  return facts;
}

struct PointCase {
  const char* what;
  cv::Point pixel;
  PointedKind kind;
  const char* readout;
};

const PointCase POINT_CASES[] = {
    {"a counted region",
     {25, 15},
     PointedKind::region,
     "1 \u00b7 100 px \u00b7 centre 24, 14"},
    {"a region at the picture's edge",
     {79, 39},
     PointedKind::region,
     "2 \u00b7 240 px \u00b7 centre 75, 24"},
    {"a region far from its first pixel",
     {31, 53},
     PointedKind::region,
     "3 \u00b7 120 px \u00b7 centre 39, 47"},
    {"an erased speck",
     {6, 51},
     PointedKind::speck,
     "not counted: 4 px (50 or fewer)"},
    {"background, dim red",
     {6, 6},
     PointedKind::background,
     "background: red 30 (below 40)\nSample1.bmp \u00b7 3 regions \u00b7 400 "
     "%"},
    {"off the picture", {80, 10}, PointedKind::nothing, ""},
};

TEST(Pointing, TheReadoutSaysWhatTheAnalysisFoundThere) {
  const cv::Mat picture = sample_picture();
  const objcount::SampleFacts facts = facts_of(picture);
  ASSERT_EQ(facts.region_count, 3);
  for (const PointCase& c : POINT_CASES) {
    const objcount::Pointed pointed = objcount::what_is_at(facts, c.pixel);
    EXPECT_EQ(pointed.kind, c.kind) << c.what;
    EXPECT_EQ(objcount::readout(facts, pointed, 4), c.readout) << c.what;
  }
}

// A 12-bit camera's picture is read out in the units it was stored in.
TEST(Pointing, ASixteenBitPictureIsReadOutAsStored) {
  cv::Mat picture;
  sample_picture().convertTo(picture, CV_16UC3, 16);
  picture.at<cv::Vec3w>(6, 6) = cv::Vec3w(9, 7, 483);
  objcount::ObjectRule rule;
  rule.level.level = 1200;
  const objcount::SampleFacts facts = facts_of(picture, rule);
  ASSERT_EQ(facts.region_count, 3);
  const objcount::Pointed region = objcount::what_is_at(facts, {25, 15});
  EXPECT_EQ(objcount::readout(facts, region, 1),
            "1 \u00b7 100 px \u00b7 centre 24, 14");
  const objcount::Pointed dim = objcount::what_is_at(facts, {6, 6});
  EXPECT_EQ(objcount::readout(facts, dim, 1),
            "background: red 483 (below 1200)\nSample1.bmp \u00b7 3 regions "
            "\u00b7 100 %");
  rule.level.value.range.brightness = objcount::ValueSpan{1000, 4080};
  const objcount::SampleFacts in_range = facts_of(picture, rule);
  EXPECT_EQ(
      objcount::readout(in_range, objcount::what_is_at(in_range, {6, 6}), 1),
      "background: hue 359\u00b0, saturation 251, brightness 483 "
      "(outside the range)\nSample1.bmp \u00b7 3 regions \u00b7 100 %");
}

// Dark objects on white, the smallest area set, and a picture of one red
// under Otsu's method: the readouts say the level and the area in force.
TEST(Pointing, TheReadoutTellsTheRuleInForce) {
  cv::Mat white(60, 80, CV_8UC3, cv::Scalar::all(255));
  white(cv::Rect(20, 10, 10, 10)).setTo(cv::Scalar(0, 0, 20));
  white(cv::Rect(5, 50, 3, 1)).setTo(cv::Scalar(0, 0, 90));
  const cv::Mat one_red(60, 80, CV_8UC3, cv::Scalar(3, 2, 255));
  objcount::ObjectRule dark;
  dark.level = {objcount::LevelMethod::given, 100, true, {}};
  objcount::ObjectRule dark_and_large = dark;
  dark_and_large.min_area = 200;
  objcount::ObjectRule otsu;
  otsu.level.method = objcount::LevelMethod::otsu;
  // Blue objects: a square, a dim patch, a speck, and a grey one.
  cv::Mat blue(60, 80, CV_8UC3, cv::Scalar::all(0));
  blue(cv::Rect(20, 10, 10, 10)).setTo(cv::Scalar(200, 40, 0));
  blue(cv::Rect(5, 5, 4, 4)).setTo(cv::Scalar(12, 0, 0));
  blue(cv::Rect(5, 50, 3, 1)).setTo(cv::Scalar(200, 40, 0));
  blue(cv::Rect(50, 40, 4, 4)).setTo(cv::Scalar::all(128));
  blue(cv::Rect(60, 50, 4, 4)).setTo(cv::Scalar(90, 0, 180));  // hue 330
  objcount::ObjectRule in_blue;
  in_blue.level.level = 37;
  in_blue.level.value.channel = objcount::Channel::blue;
  objcount::ObjectRule blue_hues;
  blue_hues.level.value.range.hue = objcount::ValueSpan{200, 260};
  struct RuleCase {
    const char* what;
    const cv::Mat& picture;
    objcount::ObjectRule rule;
    cv::Point pixel;
    const char* readout;
  };
  const RuleCase cases[] = {
      {"dark: background",
       white,
       dark,
       {50, 40},
       "background: red 255 (100 or more)\nSample1.bmp \u00b7 1 region "
       "\u00b7 400 %"},
      {"dark: a counted region",
       white,
       dark,
       {25, 15},
       "1 \u00b7 100 px \u00b7 centre 24, 14"},
      {"dark: a speck",
       white,
       dark,
       {6, 50},
       "not counted: 3 px (50 or fewer)"},
      {"regions of 200 pixels or fewer erased",
       white,
       dark_and_large,
       {25, 15},
       "not counted: 100 px (200 or fewer)"},
      {"one red all over, under Otsu's method",
       one_red,
       otsu,
       {50, 40},
       "background: red 255 (one red all over: nothing to separate)\n"
       "Sample1.bmp \u00b7 0 regions \u00b7 400 %"},
      {"blue: background named by its channel",
       blue,
       in_blue,
       {6, 6},
       "background: blue 12 (below 37)\nSample1.bmp \u00b7 1 region "
       "\u00b7 400 %"},
      {"blue: a speck",
       blue,
       in_blue,
       {6, 50},
       "not counted: 3 px (50 or "
       "fewer)"},
      {"a range: a counted region",
       blue,
       blue_hues,
       {25, 15},
       "1 \u00b7 100 px \u00b7 centre 24, 14"},
      {"a range: a speck",
       blue,
       blue_hues,
       {6, 50},
       "not counted: 3 px (50 "
       "or fewer)"},
      {"a range: a colour outside it",
       blue,
       blue_hues,
       {70, 30},
       "background: hue none, saturation 0, brightness 0 (outside the "
       "range)\nSample1.bmp \u00b7 1 region \u00b7 400 %"},
      {"a range: a hue outside it",
       blue,
       blue_hues,
       {61, 51},
       "background: hue 330\u00b0, saturation 255, brightness 180 (outside "
       "the range)\nSample1.bmp \u00b7 1 region \u00b7 400 %"},
      {"a range: grey has no hue",
       blue,
       blue_hues,
       {51, 41},
       "background: hue none, saturation 0, brightness 128 (outside the "
       "range)\nSample1.bmp \u00b7 1 region \u00b7 400 %"},
  };
  for (const RuleCase& c : cases) {
    const objcount::SampleFacts facts = facts_of(c.picture, c.rule);
    const objcount::Pointed pointed = objcount::what_is_at(facts, c.pixel);
    EXPECT_EQ(objcount::readout(facts, pointed, 4), c.readout) << c.what;
  }
}

// Under region rules each region left out is told by the first rule that
// left it out, and outlined as a whole.
TEST(Pointing, UnderRegionRulesTheReadoutNamesTheRuleThatLeftARegionOut) {
  cv::Mat picture = sample_picture();
  paint_object(picture, {0, 30, 6, 10});  // 60 pixels on the left edge
  objcount::ObjectRule rule;
  rule.rules.max_area = 200;
  rule.rules.exclude_edges = true;
  objcount::WorkingSet ws;
  ws.Orig_image = picture;
  const objcount::SampleResult result =
      objcount::analyse_sample(ws, 1, rule, true);
  objcount::SampleFacts facts = facts_of(picture, rule);
  facts.max_area = rule.rules.max_area;
  facts.Components_image = ws.Components_image;
  facts.verdicts = result.verdicts;
  ASSERT_EQ(facts.region_count, 2);
  const struct {
    cv::Point pixel;
    const char* readout;
  } cases[] = {
      {{25, 15}, "1 \u00b7 100 px \u00b7 centre 24, 14"},
      {{41, 40}, "2 \u00b7 120 px \u00b7 centre 39, 47"},
      {{75, 20}, "not counted: 240 px (over 200)"},
      {{2, 35}, "not counted: 60 px, cut by the border"},
      {{6, 51}, "not counted: 4 px (50 or fewer)"},
      {{6, 6},
       "background: red 30 (below 40)\nSample1.bmp \u00b7 2 regions "
       "\u00b7 100 %"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(objcount::readout(facts, objcount::what_is_at(facts, c.pixel), 1),
              c.readout)
        << c.pixel;
  }
  const objcount::Pointed edge = objcount::what_is_at(facts, {0, 30});
  EXPECT_TRUE(objcount::same_thing(edge, objcount::what_is_at(facts, {5, 39})));
  EXPECT_FALSE(
      objcount::same_thing(edge, objcount::what_is_at(facts, {75, 20})));
  const objcount::ZoomFrame frame{picture.size(), picture.size()};
  const objcount::ZoomView view = objcount::fitted_view(frame);
  const cv::Mat mask = objcount::outline_mask(view, frame, facts, edge);
  cv::Mat region = cv::Mat::zeros(picture.size(), CV_8UC1);
  region(cv::Rect(0, 30, 6, 10)).setTo(255);
  EXPECT_EQ(cv::countNonZero(mask), 6 + 6 + 8 + 8);
  EXPECT_EQ(cv::countNonZero(mask & ~region), 0);
}

// Under --split, two overlapping discs are two regions, each told and
// outlined on its own; a pixel of the line between them is told as a
// split line, not background.
TEST(Pointing, UnderSplitEachPieceIsToldAndTheLineBetweenThemIsNamed) {
  cv::Mat picture = objcount_test::black_picture(60, 100);
  cv::circle(picture, {35, 30}, 18, cv::Scalar(0, 0, 200), cv::FILLED);
  cv::circle(picture, {63, 30}, 18, cv::Scalar(0, 0, 200), cv::FILLED);
  objcount::ObjectRule rule;
  rule.rules.split = true;
  objcount::WorkingSet ws;
  ws.Orig_image = picture.clone();
  const objcount::SampleResult result =
      objcount::analyse_sample(ws, 1, rule, true);
  objcount::SampleFacts facts = facts_of(picture, rule);
  facts.Components_image = ws.Components_image;
  facts.verdicts = result.verdicts;
  ASSERT_EQ(facts.region_count, 2);
  const auto at = [&](cv::Point p) { return objcount::what_is_at(facts, p); };
  EXPECT_EQ(at({30, 30}).label, 1);
  EXPECT_EQ(at({68, 30}).label, 2);
  // The line crosses the neck somewhere near the middle; where exactly
  // is the splitter's choice between equally near pixels.
  int line_x = -1;
  for (int x = 44; x <= 54; ++x) {
    if (at({x, 30}).kind == PointedKind::split_line) {
      EXPECT_EQ(line_x, -1) << "the line is one pixel wide";
      line_x = x;
    }
  }
  ASSERT_NE(line_x, -1);
  EXPECT_EQ(objcount::readout(facts, at({line_x, 30}), 1),
            "split line between touching objects: red 200\n"
            "Sample1.bmp \u00b7 2 regions \u00b7 100 %");
  EXPECT_EQ(at({2, 2}).kind, PointedKind::background);
  const objcount::ZoomFrame frame{picture.size(), picture.size()};
  const objcount::ZoomView view = objcount::fitted_view(frame);
  const cv::Mat left = objcount::outline_mask(view, frame, facts, at({30, 30}));
  EXPECT_GT(cv::countNonZero(left), 0);
  EXPECT_EQ(cv::countNonZero(left(cv::Rect(50, 0, 50, 60))), 0);
}

// A speck pointed at again is the one found before, without a new fill;
// a pixel off it is looked up anew.
TEST(Pointing, ASpeckIsFoundOnceWhileThePointerStaysOnIt) {
  const objcount::SampleFacts facts = facts_of(sample_picture());
  const objcount::Pointed speck = objcount::what_is_at(facts, {5, 50});
  ASSERT_EQ(speck.kind, PointedKind::speck);
  objcount::Pointed kept = speck;
  kept.area = -1;  // a mark that shows whether the speck was filled again
  const objcount::Pointed again = objcount::what_is_at(facts, {6, 51}, kept);
  EXPECT_EQ(again.area, -1);
  EXPECT_EQ(again.pixel, cv::Point(6, 51));
  const objcount::Pointed off = objcount::what_is_at(facts, {25, 15}, kept);
  EXPECT_EQ(off.kind, PointedKind::region);
  EXPECT_EQ(objcount::what_is_at(facts, {6, 6}, kept).kind,
            PointedKind::background);
}

TEST(Pointing, PointsOfOneRegionOrSpeckAreTheSameThing) {
  const objcount::SampleFacts facts = facts_of(sample_picture());
  const auto at = [&](int x, int y) {
    return objcount::what_is_at(facts, {x, y});
  };
  EXPECT_TRUE(objcount::same_thing(at(20, 10), at(29, 19)));
  EXPECT_FALSE(objcount::same_thing(at(20, 10), at(75, 20)));
  EXPECT_TRUE(objcount::same_thing(at(5, 50), at(6, 51)));
  EXPECT_FALSE(objcount::same_thing(at(5, 50), at(25, 15)));
  EXPECT_TRUE(objcount::same_thing(at(0, 0), at(60, 5)));
}

// The client pixels an outline was drawn on.
cv::Mat outline_in(const objcount::SampleFacts& facts, cv::Point pointed_at,
                   const objcount::ZoomView& view,
                   const objcount::ZoomFrame& frame) {
  cv::Mat shown(frame.client, CV_8UC3, cv::Scalar::all(0));
  objcount::draw_outline(shown, view, frame, facts,
                         objcount::what_is_at(facts, pointed_at));
  cv::Mat drawn;
  cv::inRange(shown, objcount::REGION_OUTLINE, objcount::REGION_OUTLINE, drawn);
  return drawn;
}

// The pixels of `mask` with a 4-neighbour outside it (the picture's edge
// counts as outside).
cv::Mat border_of(const cv::Mat& mask) {
  cv::Mat padded, eroded;
  cv::copyMakeBorder(mask, padded, 1, 1, 1, 1, cv::BORDER_CONSTANT, 0);
  cv::erode(padded, eroded, cv::getStructuringElement(cv::MORPH_CROSS, {3, 3}));
  cv::Mat border = padded - eroded;
  return border(cv::Rect(1, 1, mask.cols, mask.rows)).clone();
}

TEST(Pointing, TheOutlineIsTheRegionsBorderAtTheViewsZoom) {
  const objcount::SampleFacts facts = facts_of(sample_picture());
  cv::Mat region;
  cv::compare(facts.FinalLabel_image, 3, region, cv::CMP_EQ);

  // 1:1: the border pixels of the region itself.
  const objcount::ZoomFrame whole{{80, 60}, {80, 60}};
  const cv::Mat at_one = outline_in(facts, {41, 40}, {1, {0, 0}}, whole);
  EXPECT_EQ(cv::countNonZero(at_one != border_of(region)), 0);

  // 4x, the view 140, 120 screen pixels in: the border of the region's
  // enlarged mask, as far as the client shows it.
  const objcount::ZoomFrame small_client{{80, 60}, {60, 50}};
  const cv::Mat at_four =
      outline_in(facts, {41, 40}, {4, {140, 120}}, small_client);
  cv::Mat enlarged;
  cv::resize(region, enlarged, {320, 240}, 0, 0, cv::INTER_NEAREST);
  const cv::Mat expected = border_of(enlarged)(cv::Rect(140, 120, 60, 50));
  EXPECT_GT(cv::countNonZero(expected), 0);
  EXPECT_EQ(cv::countNonZero(at_four != expected), 0);
}

TEST(Pointing, BackgroundHasNoOutline) {
  const objcount::SampleFacts facts = facts_of(sample_picture());
  const objcount::ZoomFrame whole{{80, 60}, {80, 60}};
  EXPECT_EQ(cv::countNonZero(outline_in(facts, {0, 0}, {1, {0, 0}}, whole)), 0);
}

}  // namespace
