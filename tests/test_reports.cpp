#include <filesystem>

#include <gtest/gtest.h>

#include "app/names.h"
#include "report/reports.h"
#include "scratch_folder.h"

namespace {

using objcount_test::file_text;
using objcount_test::ScratchFolder;

TEST(Reports, WriteBothFormatsByteForByte) {
  ScratchFolder folder;
  objcount::Reports reports;
  ASSERT_TRUE(objcount::open_reports(reports));
  const cv::Point centroids[] = {{57, 12}, {140, 96}};
  objcount::write_sample_reports(reports, "Sample0.bmp", centroids, 2);
  objcount::write_sample_reports(reports, "Sample1.bmp", nullptr, 0);
  objcount::close_reports(reports);

  EXPECT_EQ(file_text("result(number of samples).txt"),
            "Image file name, number of sample\n"
            "Sample0.bmp, 2\n"
            "Sample1.bmp, 0\n");
  EXPECT_EQ(file_text("result(gravity).txt"),
            "Sample0.bmp, 2\nLable, X, Y\n"
            "1, 57, 12\n"
            "2, 140, 96\n"
            "\n"
            "Sample1.bmp, 0\nLable, X, Y\n"
            "\n");
}

TEST(Reports, OpeningEmptiesTheFilesOfAnEarlierRun) {
  ScratchFolder folder;
  for (const char* name :
       {objcount::COUNT_REPORT_NAME, objcount::GRAVITY_REPORT_NAME}) {
    std::ofstream(name) << "old text of an earlier run\n";
  }
  objcount::Reports reports;
  ASSERT_TRUE(objcount::open_reports(reports));
  objcount::close_reports(reports);
  EXPECT_EQ(file_text(objcount::COUNT_REPORT_NAME),
            "Image file name, number of sample\n");
  EXPECT_EQ(file_text(objcount::GRAVITY_REPORT_NAME), "");
}

TEST(Reports, FailToOpenWhereAFolderHasTheReportsName) {
  {
    ScratchFolder folder;
    std::filesystem::create_directory(objcount::COUNT_REPORT_NAME);
    objcount::Reports reports;
    EXPECT_FALSE(objcount::open_reports(reports));
    objcount::close_reports(reports);
    EXPECT_FALSE(std::filesystem::exists(objcount::GRAVITY_REPORT_NAME));
  }
  {
    ScratchFolder folder;
    std::filesystem::create_directory(objcount::GRAVITY_REPORT_NAME);
    objcount::Reports reports;
    EXPECT_FALSE(objcount::open_reports(reports));
    objcount::close_reports(reports);
    EXPECT_EQ(file_text(objcount::COUNT_REPORT_NAME),
              "Image file name, number of sample\n");
  }
}

TEST(Names, FollowTheSampleIndex) {
  for (int n = 0; n < 4; ++n) {
    const objcount::SampleNames names = objcount::names_of_sample(n);
    EXPECT_EQ(std::string(names.Image_name),
              "Sample" + std::to_string(n) + ".bmp");
    EXPECT_EQ(std::string(names.Result_name),
              "Result" + std::to_string(n) + ".bmp");
  }
}

}  // namespace
