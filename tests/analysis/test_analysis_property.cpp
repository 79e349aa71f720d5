// The whole analysis against the literal method: library flood fills,
// masked moments and a result picture painted pixel by pixel.

#include <algorithm>
#include <cstdlib>
#include <initializer_list>
#include <set>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include "analysis_fixture.h"
#include "literal_method.h"
#include "threads/library_loops.h"
#include "threads/pool.h"

namespace {

// With OBJCOUNT_TEST_LOOPS_ON_POOL set, the library's loops run on a pool
// of the program's own, as in a run, instead of the library's threads.
struct LoopsOnThePool : testing::Environment {
  objcount::PoolHandle pool{nullptr, {}};
  void SetUp() override {
    objcount::PoolSettings settings;
    settings.threads = 3;
    pool = objcount::make_pool(settings);
    objcount::run_library_loops_in(pool.get(), 4);
    ASSERT_EQ(cv::getNumThreads(), 4);
  }
  void TearDown() override {
    objcount::run_library_loops_in(nullptr);
    pool.reset();
  }
};

[[maybe_unused]] testing::Environment* const LOOPS_ON_THE_POOL =
    std::getenv("OBJCOUNT_TEST_LOOPS_ON_POOL") != nullptr
        ? testing::AddGlobalTestEnvironment(new LoopsOnThePool)
        : nullptr;

// Object pixels with red from 40 up, background below, random blue and
// green, and now and then a clump so that regions grow past 50 pixels.
cv::Mat random_picture(cv::RNG& rng, cv::Size size, double density) {
  cv::Mat picture(size, CV_8UC3);
  rng.fill(picture, cv::RNG::UNIFORM, cv::Scalar::all(0), cv::Scalar::all(256));
  for (int i = 0; i < size.height; ++i) {
    for (int j = 0; j < size.width; ++j) {
      const bool object = rng.uniform(0.0, 1.0) < density;
      picture.at<cv::Vec3b>(i, j)[2] = static_cast<uchar>(
          object ? rng.uniform(40, 256) : rng.uniform(0, 40));
    }
  }
  const int clumps = rng.uniform(0, 12);
  for (int c = 0; c < clumps; ++c) {
    const cv::Point centre(rng.uniform(0, size.width),
                           rng.uniform(0, size.height));
    cv::circle(picture, centre, rng.uniform(2, 25),
               cv::Scalar(rng.uniform(0, 256), 0, rng.uniform(40, 256)),
               rng.uniform(0, 2) ? cv::FILLED : 3, cv::LINE_8);
  }
  return picture;
}

void expect_same(const objcount_test::Analysis& a,
                 const objcount_test::LiteralAnalysis& e) {
  ASSERT_EQ(a.result.outcome == objcount::LabellingOutcome::limit_reached,
            e.limit);
  if (e.limit) return;
  ASSERT_EQ(a.result.region_count, e.label - 1);
  ASSERT_EQ(objcount_test::labels_drawn(a.FinalLabel_image), e.number - 1);
  ASSERT_EQ(e.number, e.label);
  ASSERT_EQ(cv::countNonZero(a.FinalLabel_image != e.FinalLabel_image), 0);
  for (int k = 1; k < e.label; ++k) {
    ASSERT_EQ(a.result.Gravity[static_cast<std::size_t>(k)], e.Gravity[k])
        << "label " << k;
  }
  cv::Mat differs;
  cv::compare(a.Result_image.reshape(1), e.Result_image.reshape(1), differs,
              cv::CMP_NE);
  ASSERT_EQ(cv::countNonZero(differs), 0);
}

// The analysis in one pass, and in strips on 2, 3 and many threads: 8,
// one strip per row, and more strips than rows (no strip function needs
// fewer); each with the result picture apart and painted over the
// original.
void expect_same_analysis(const cv::Mat& picture,
                          std::initializer_list<int> strip_counts = {1, 2, 3, 8,
                                                                     -1, -2},
                          const objcount::ObjectRule& rule = {}) {
  const objcount_test::LiteralAnalysis expected =
      objcount_test::literal_analysis(picture, rule);
  const int threads_before = cv::getNumThreads();
  for (int strips : strip_counts) {
    if (strips < 0) strips = -strips * picture.rows + (strips == -2 ? 3 : 0);
    cv::setNumThreads(std::min(strips, threads_before));
    for (const auto painted :
         {objcount_test::Painted::apart,
          objcount_test::Painted::over_a_copy_of_the_original}) {
      SCOPED_TRACE(
          testing::Message()
          << strips << " strips, painted "
          << (painted == objcount_test::Painted::apart ? "apart" : "over"));
      expect_same(objcount_test::analyse(picture, strips, painted, rule),
                  expected);
      if (testing::Test::HasFatalFailure()) break;
    }
    if (testing::Test::HasFatalFailure()) break;
  }
  cv::setNumThreads(threads_before);
}

TEST(AnalysisProperty, MatchesTheLiteralMethodOnRandomPictures) {
  cv::RNG rng(12345);
  for (int trial = 0; trial < 300; ++trial) {
    const cv::Size size(rng.uniform(1, 301), rng.uniform(1, 301));
    const double density = rng.uniform(0.05, 0.7);
    SCOPED_TRACE(testing::Message() << "trial " << trial << ", " << size
                                    << ", density " << density);
    expect_same_analysis(random_picture(rng, size, density));
    if (HasFatalFailure()) return;
  }
}

// Each way of setting what counts: a level of one's own, Otsu's, dark
// objects, and the smallest area, down to every pixel.
TEST(AnalysisProperty, MatchesUnderEveryRule) {
  struct Rule {
    const char* what;
    objcount::ObjectRule rule;
  };
  constexpr auto GIVEN = objcount::LevelMethod::given;
  constexpr auto OTSU = objcount::LevelMethod::otsu;
  const Rule rules[] = {
      {"red 0 or more", {{GIVEN, 0, false, {}}, 50, {}, false}},
      {"red 200 or more", {{GIVEN, 200, false, {}}, 50, {}, false}},
      {"red below 100", {{GIVEN, 100, true, {}}, 50, {}, false}},
      {"red below 0", {{GIVEN, 0, true, {}}, 50, {}, false}},
      {"Otsu's level", {{OTSU, 40, false, {}}, 50, {}, false}},
      {"Otsu's level, dark objects", {{OTSU, 40, true, {}}, 50, {}, false}},
      {"every region counts", {{GIVEN, 40, false, {}}, 0, {}, false}},
      {"regions over 3000 pixels", {{OTSU, 40, false, {}}, 3000, {}, false}},
      // The labelling that applies rules, with none that leaves a region
      // out, and measured: the same regions, numbers and pixels.
      {"rules that leave nothing out",
       {{GIVEN, 40, false, {}}, 50, {INT64_MAX, false, false, false}, true}},
      {"rules that leave nothing out, Otsu's level",
       {{OTSU, 40, false, {}}, 0, {INT64_MAX, false, false, false}, false}},
  };
  cv::RNG rng(8086);
  for (int trial = 0; trial < 12; ++trial) {
    const cv::Size size(rng.uniform(1, 400), rng.uniform(1, 400));
    cv::Mat picture = random_picture(rng, size, rng.uniform(0.05, 0.7));
    if (trial % 3 == 1) cv::extractChannel(picture, picture, 2);
    if (trial % 4 == 3) picture.setTo(cv::Scalar(rng.uniform(0, 256), 9, 77));
    for (const Rule& r : rules) {
      SCOPED_TRACE(testing::Message()
                   << "trial " << trial << ", " << size << ", " << r.what);
      expect_same_analysis(picture, {1, 2, 5, 8, 450}, r.rule);
      if (HasFatalFailure()) return;
    }
  }
}

// The rules that leave regions out or part them, alone and together: the
// same regions, centres, areas, labels and result picture in any number
// of strips as in one.
TEST(AnalysisProperty, TheRulesGiveTheSameInAnyStrips) {
  struct Rules {
    const char* what;
    objcount::RegionRules rules;
  };
  const Rules all[] = {
      {"holes filled", {std::nullopt, false, true, false, false}},
      {"split", {std::nullopt, false, false, true, false}},
      {"the border", {std::nullopt, true, false, false, false}},
      {"the largest area", {400, false, false, false, false}},
      {"all of them, no limit", {400, true, true, true, true}},
  };
  cv::RNG rng(5252);
  for (int trial = 0; trial < 10; ++trial) {
    const cv::Size size(rng.uniform(1, 300), rng.uniform(1, 300));
    const cv::Mat picture = random_picture(rng, size, rng.uniform(0.2, 0.7));
    for (const Rules& r : all) {
      objcount::ObjectRule rule;
      rule.rules = r.rules;
      rule.measure = trial % 2 == 0;
      rule.min_area = trial % 3 == 0 ? 0 : objcount::MIN_AREA;
      SCOPED_TRACE(testing::Message()
                   << "trial " << trial << ", " << size << ", " << r.what);
      const objcount_test::Analysis once = objcount_test::analyse(
          picture, 1, objcount_test::Painted::apart, rule);
      for (const int strips : {2, 3, 8, size.height + 3}) {
        const objcount_test::Analysis in_strips = objcount_test::analyse(
            picture, strips, objcount_test::Painted::apart, rule);
        ASSERT_EQ(in_strips.result.outcome, once.result.outcome) << strips;
        if (once.result.outcome != objcount::LabellingOutcome::complete) {
          continue;
        }
        EXPECT_EQ(in_strips.result.region_count, once.result.region_count)
            << strips;
        EXPECT_EQ(in_strips.result.Gravity, once.result.Gravity) << strips;
        EXPECT_EQ(in_strips.result.Area, once.result.Area) << strips;
        EXPECT_EQ(cv::norm(in_strips.FinalLabel_image, once.FinalLabel_image,
                           cv::NORM_INF),
                  0)
            << strips;
        EXPECT_EQ(
            cv::norm(in_strips.Result_image, once.Result_image, cv::NORM_INF),
            0)
            << strips;
        EXPECT_EQ(in_strips.result.measures.size(), once.result.measures.size())
            << strips;
      }
    }
  }
}

// The rules applied by the strips as the labelling that keeps every
// region before them (for the windows) applies them: the same regions,
// numbers, centres, areas, labels and result picture, for every rule and
// combination, in 1, 3 and 8 strips, with labels of 8, 16 and 32 bits.
TEST(AnalysisProperty, TheStripsApplyTheRulesAsTheirOwnLabellingDoes) {
  std::vector<cv::Mat> pictures;
  cv::RNG rng(5858);
  for (int trial = 0; trial < 6; ++trial) {
    const cv::Size size(rng.uniform(1, 300), rng.uniform(1, 300));
    pictures.push_back(random_picture(rng, size, rng.uniform(0.2, 0.7)));
  }
  // Single object pixels every other pixel: 300 regions (16-bit labels)
  // and 75,000 (32-bit).
  for (const cv::Size size : {cv::Size(40, 30), cv::Size(600, 500)}) {
    cv::Mat specks(size, CV_8UC3, cv::Scalar::all(0));
    for (int i = 0; i < size.height; i += 2) {
      for (int j = 0; j < size.width; j += 2) {
        specks.at<cv::Vec3b>(i, j) = cv::Vec3b(0, 0, 200);
      }
    }
    pictures.push_back(specks);
  }
  struct Rules {
    const char* what;
    objcount::RegionRules rules;
  };
  const Rules all[] = {
      {"the largest area", {400, false, false, false, false}},
      {"the border", {std::nullopt, true, false, false, false}},
      {"holes filled", {std::nullopt, false, true, false, false}},
      {"the border and the largest", {300, true, false, false, false}},
      {"all three", {2000, true, true, false, false}},
      {"all three, no limit", {2000, true, true, false, true}},
      {"the border, no limit", {std::nullopt, true, false, false, true}},
      {"holes filled, no limit", {std::nullopt, false, true, false, true}},
      {"split", {std::nullopt, false, false, true, false}},
      {"split, holes filled, the border",
       {std::nullopt, true, true, true, false}},
      {"everything, no limit", {2000, true, true, true, true}},
  };
  std::set<int> depths_seen;
  for (std::size_t p = 0; p < pictures.size(); ++p) {
    for (const Rules& r : all) {
      objcount::ObjectRule rule;
      rule.rules = r.rules;
      rule.min_area = p % 2 == 0 || p >= 6 ? 0 : objcount::MIN_AREA;
      for (const int strips : {1, 3, 8}) {
        SCOPED_TRACE(testing::Message() << "picture " << p << ", " << r.what
                                        << ", " << strips << " strips");
        objcount::WorkingSet by_strips;
        by_strips.Orig_image = pictures[p];
        const objcount::SampleResult strips_result =
            objcount::analyse_sample(by_strips, strips, rule);
        objcount::WorkingSet by_rules;
        by_rules.Orig_image = pictures[p];
        const objcount::SampleResult rules_result = objcount::analyse_sample(
            by_rules, strips, rule, /*keep_components=*/true);
        ASSERT_EQ(strips_result.outcome, rules_result.outcome);
        if (rules_result.outcome != objcount::LabellingOutcome::complete) {
          continue;
        }
        ASSERT_EQ(strips_result.region_count, rules_result.region_count);
        EXPECT_EQ(strips_result.Gravity, rules_result.Gravity);
        EXPECT_EQ(strips_result.Area, rules_result.Area);
        ASSERT_EQ(by_strips.FinalLabel_image.type(),
                  by_rules.FinalLabel_image.type());
        depths_seen.insert(by_rules.FinalLabel_image.depth());
        EXPECT_EQ(cv::norm(by_strips.FinalLabel_image,
                           by_rules.FinalLabel_image, cv::NORM_INF),
                  0);
        EXPECT_EQ(cv::norm(by_strips.Result_image, by_rules.Result_image,
                           cv::NORM_INF),
                  0);
        if (HasFailure()) return;
      }
    }
  }
  // Labels of every width were compared.
  EXPECT_EQ(depths_seen, (std::set<int>{CV_8U, CV_16U, CV_32S}));
}

// Under Otsu's method the level in force is above the library's own
// threshold, and Otsu's level is known where the background is counted.
TEST(AnalysisProperty, TellsTheLevelInForce) {
  cv::Mat picture = objcount_test::black_picture(100, 200);
  picture.setTo(cv::Scalar(0, 0, 60));
  cv::rectangle(picture, cv::Rect(20, 20, 30, 30), cv::Scalar(0, 0, 180),
                cv::FILLED);
  cv::Mat red;
  cv::extractChannel(picture, red, 2);
  cv::Mat ignored;
  const int t = static_cast<int>(
      cv::threshold(red, ignored, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU));
  objcount::ObjectRule otsu;
  otsu.level.method = objcount::LevelMethod::otsu;
  const objcount_test::Analysis a =
      objcount_test::analyse(picture, 1, objcount_test::Painted::apart, otsu);
  EXPECT_EQ(a.result.level.level, t + 1);
  EXPECT_EQ(a.result.otsu_level, t + 1);
  EXPECT_EQ(a.result.region_count, 1);
  // Red 60 is object at the default level: one region over the whole.
  const objcount_test::Analysis counted_background = objcount_test::analyse(
      picture, 2, objcount_test::Painted::over_a_copy_of_the_original);
  EXPECT_EQ(counted_background.result.level.level, objcount::RED_THRESHOLD);
  ASSERT_EQ(counted_background.result.region_count, 1);
  EXPECT_EQ(counted_background.result.Area[1], 100 * 200);
  EXPECT_EQ(counted_background.result.otsu_level, t + 1);
  // Nothing is computed where it is not needed.
  picture.setTo(cv::Scalar(0, 0, 0));
  EXPECT_FALSE(objcount_test::analyse(picture).result.otsu_level.has_value());
}

TEST(AnalysisProperty, MatchesOnOneRowOrOneColumn) {
  cv::RNG rng(99);
  const cv::Size sizes[] = {{1, 1},   {1, 2},   {2, 1},  {1, 300},
                            {300, 1}, {3, 257}, {257, 3}};
  for (const cv::Size& size : sizes) {
    for (double density : {0.3, 0.7, 1.0}) {
      SCOPED_TRACE(testing::Message() << size << ", density " << density);
      expect_same_analysis(random_picture(rng, size, density));
    }
  }
}

TEST(AnalysisProperty, MatchesAtAndPastTheLabelLimit) {
  cv::RNG rng(777);
  for (int squares : {253, 254, 255}) {
    SCOPED_TRACE(squares);
    cv::Mat picture = objcount_test::grid_of_squares(squares);
    // Sparse noise: specks between the squares, some joining them.
    for (int s = 0; s < 400; ++s) {
      picture.at<cv::Vec3b>(rng.uniform(0, picture.rows),
                            rng.uniform(0, picture.cols)) = {0, 0, 90};
    }
    expect_same_analysis(picture);
  }
}

// Regions that cross the borders of strips, in pictures of 60 rows: two
// strips meet between rows 29 and 30, three at 19/20 and 39/40, four at
// 14/15, 29/30 and 44/45, five at 11/12, 23/24 ...
TEST(AnalysisProperty, MatchesWhereRegionsCrossStripBorders) {
  using objcount_test::black_picture;
  using objcount_test::paint_object;
  struct Case {
    const char* what;
    std::vector<cv::Rect> boxes;
  };
  std::vector<Case> cases = {
      {"a region over every strip", {{10, 0, 3, 60}}},
      {"a U whose arms join below a border",
       {{5, 2, 3, 40}, {30, 2, 3, 40}, {5, 40, 28, 3}}},
      {"an arch whose arms part below a border",
       {{5, 25, 28, 3}, {5, 25, 3, 30}, {30, 25, 3, 30}}},
      {"a comb of teeth joined on the last row",
       {{0, 0, 1, 59}, {4, 0, 1, 59}, {8, 0, 1, 59}, {0, 59, 9, 1}}},
      {"first pixels on border rows",
       {{40, 30, 12, 6}, {60, 20, 12, 6}, {2, 29, 20, 2}, {40, 14, 3, 3}}},
      {"50 pixels split by a border", {{20, 27, 10, 5}}},
      {"51 pixels split by a border", {{20, 27, 10, 5}, {30, 31, 1, 1}}},
      {"51 and 50 pixels in two strips", {{20, 28, 17, 3}, {50, 28, 10, 5}}},
      {"a staircase down every border",
       {{0, 0, 8, 16}, {7, 15, 8, 16}, {14, 30, 8, 16}, {21, 45, 8, 15}}},
      // Their numbers reach below the picture: at the left edge, in the
      // middle and at the right edge.
      {"regions wholly on the last row",
       {{0, 59, 60, 1}, {700, 59, 51, 1}, {1540, 59, 60, 1}}},
  };
  // Hundreds of teeth across the middle border, more than a strip numbers
  // in its own pass; every tenth tooth is long enough to be kept.
  Case& comb = cases.emplace_back(
      Case{"more regions at a border than a strip numbers itself", {}});
  for (int x = 0; x < 1600; x += 3) {
    comb.boxes.push_back(x % 30 == 0 ? cv::Rect(x, 5, 1, 51)
                                     : cv::Rect(x, 20, 1, 20));
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cv::Mat picture = black_picture(60, 1600);
    for (const cv::Rect& box : c.boxes) paint_object(picture, box);
    expect_same_analysis(picture, {1, 2, 3, 4, 5, 6, 7, 12, 20, 30, 60});
    if (HasFatalFailure()) return;
  }
}

// 254 and 255 squares in a grid cut into strips across their rows and
// between them.
TEST(AnalysisProperty, MatchesAtTheLabelLimitSpreadOverStrips) {
  for (int squares : {254, 255}) {
    SCOPED_TRACE(squares);
    expect_same_analysis(objcount_test::grid_of_squares(squares),
                         {2, 3, 4, 7, 13, 50, -1});
  }
}

// One region over the whole picture with a fifth of its pixels missing:
// its fill has a front of hundreds of rows' pieces waiting at once.
TEST(AnalysisProperty, MatchesOnALargeRegionFullOfHoles) {
  cv::RNG rng(4242);
  for (const cv::Size size : {cv::Size(1001, 700), cv::Size(640, 1203)}) {
    SCOPED_TRACE(size);
    cv::Mat chance(size, CV_8UC1);
    rng.fill(chance, cv::RNG::UNIFORM, 0, 256);
    cv::Mat picture(size, CV_8UC3, cv::Scalar(0, 0, 200));
    picture.setTo(cv::Scalar(0, 0, 10), chance < 51);
    expect_same_analysis(picture);
  }
}

// Analyses on several threads at once, each in a working set reused from
// picture to picture, disturb none another: the library's loops and the
// analysis keep no state of their own between calls.
TEST(AnalysisProperty, MatchesWhenSamplesAreAnalysedSideBySide) {
  cv::RNG rng(2024);
  std::vector<cv::Mat> pictures;
  for (int p = 0; p < 40; ++p) {
    const cv::Size size(rng.uniform(1, 400), rng.uniform(1, 400));
    pictures.push_back(random_picture(rng, size, rng.uniform(0.05, 0.7)));
  }
  pictures.push_back(objcount_test::grid_of_squares(255));
  std::vector<objcount_test::LiteralAnalysis> expected;
  expected.reserve(pictures.size());
  for (const cv::Mat& picture : pictures) {
    expected.push_back(objcount_test::literal_analysis(picture));
  }
  for (const int threads : {1, 2, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::vector<objcount_test::Analysis> analysed(pictures.size());
    std::vector<std::thread> workers;
    workers.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
      workers.emplace_back([&, t] {
        objcount::WorkingSet ws;
        for (std::size_t p = static_cast<std::size_t>(t); p < pictures.size();
             p += static_cast<std::size_t>(threads)) {
          ws.Orig_image = pictures[p];
          analysed[p].result = objcount::analyse_sample(
              ws, objcount_test::strips_for_library_threads(ws.Orig_image));
          analysed[p].FinalLabel_image = ws.FinalLabel_image.clone();
          analysed[p].Result_image = ws.Result_image.clone();
        }
      });
    }
    for (std::thread& worker : workers) worker.join();
    for (std::size_t p = 0; p < pictures.size(); ++p) {
      SCOPED_TRACE(testing::Message()
                   << "picture " << p << ", " << pictures[p].size());
      expect_same(analysed[p], expected[p]);
      if (HasFatalFailure()) return;
    }
  }
}

}  // namespace
