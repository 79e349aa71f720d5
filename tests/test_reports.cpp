/*
 * Checks the text and the failure behaviour of the count and centroid reports, and the file names
 * given to each sample. A report run opens both files, adds a sample to the Reports object, then
 * writes what is pending; success is a null return, and failure is the name of the report
 * concerned, with the errno value in reports.error. Each report test builds a ScratchFolder before
 * it touches a report name. File contents are read back while the reports are still open, so
 * written text must already have reached the file.
 */
#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "app/names.h"
#include "report/reports.h"
#include "scratch_folder.h"

namespace {

using objcount_test::file_text;
using objcount_test::ScratchFolder;

TEST(Reports, WriteBothFormatsByteForByte) {
  ScratchFolder folder;
  objcount::Reports reports;
  ASSERT_EQ(objcount::open_reports(reports), nullptr);
  const cv::Point centroids[] = {{57, 12}, {140, 96}};
  objcount::add_sample_to_reports(reports, "Sample0.bmp", centroids, 2);
  EXPECT_EQ(objcount::write_reports(reports), nullptr);
  // With a count of 0 the centroid pointer may be null; the sample still gets its count line and
  // an empty block.
  objcount::add_sample_to_reports(reports, "Sample1.bmp", nullptr, 0);
  EXPECT_EQ(objcount::write_reports(reports), nullptr);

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

TEST(Reports, OpeningReplacesTheFilesOfAnEarlierRun) {
  ScratchFolder folder;
  for (const char* name :
       {objcount::COUNT_REPORT_NAME, objcount::GRAVITY_REPORT_NAME}) {
    // The temporary stream closes at the end of the statement, so the old text is in the file
    // before the reports open.
    std::ofstream(name) << "old text of an earlier run\n";
  }
  objcount::Reports reports;
  ASSERT_EQ(objcount::open_reports(reports), nullptr);
  EXPECT_EQ(file_text(objcount::COUNT_REPORT_NAME),
            "Image file name, number of sample\n");
  // The centroid report has no heading of its own; its text starts with the first sample's block.
  EXPECT_EQ(file_text(objcount::GRAVITY_REPORT_NAME), "");
}

TEST(Reports, FailToOpenWhereAFolderHasTheReportsName) {
  {
    ScratchFolder folder;
    std::filesystem::create_directory(objcount::COUNT_REPORT_NAME);
    objcount::Reports reports;
    EXPECT_STREQ(objcount::open_reports(reports), objcount::COUNT_REPORT_NAME);
    EXPECT_EQ(reports.error, EISDIR);
    // The count report is opened first, and its failure stops the opening before the centroid
    // report is created.
    EXPECT_FALSE(std::filesystem::exists(objcount::GRAVITY_REPORT_NAME));
  }
  {
    ScratchFolder folder;
    std::filesystem::create_directory(objcount::GRAVITY_REPORT_NAME);
    objcount::Reports reports;
    EXPECT_STREQ(objcount::open_reports(reports),
                 objcount::GRAVITY_REPORT_NAME);
    // Here the count report was opened and given its heading before the second opening failed.
    EXPECT_EQ(file_text(objcount::COUNT_REPORT_NAME),
              "Image file name, number of sample\n");
  }
}

// A sample whose block the centroid report cannot take reaches neither
// report, and each keeps the whole samples it held; written again once it
// can be, each takes the sample once. The centroid report's file is made
// to refuse writes by a descriptor that is only open for reading.
TEST(Reports, ASampleTheCentroidReportCannotTakeIsInNeitherUntilWritten) {
  ScratchFolder folder;
  objcount::Reports reports;
  ASSERT_EQ(objcount::open_reports(reports), nullptr);
  const cv::Point centroid[] = {{3, 4}};
  objcount::add_sample_to_reports(reports, "Sample0.bmp", centroid, 1);
  ASSERT_EQ(objcount::write_reports(reports), nullptr);
  // Set aside without closing, so that the same open file can be put back for the second attempt.
  const int writable = reports.gravity_file.fd;
  reports.gravity_file.fd = ::open(objcount::GRAVITY_REPORT_NAME, O_RDONLY);
  ASSERT_GE(reports.gravity_file.fd, 0);
  objcount::add_sample_to_reports(reports, "Sample1.bmp", centroid, 1);
  EXPECT_STREQ(objcount::write_reports(reports), objcount::GRAVITY_REPORT_NAME);
  EXPECT_EQ(reports.error, EBADF);
  // The count report could still be written, yet it lacks Sample1 too: the two files must list the
  // same samples.
  EXPECT_EQ(file_text(objcount::COUNT_REPORT_NAME),
            "Image file name, number of sample\nSample0.bmp, 1\n");
  EXPECT_EQ(file_text(objcount::GRAVITY_REPORT_NAME),
            "Sample0.bmp, 1\nLable, X, Y\n1, 3, 4\n\n");

  ::close(reports.gravity_file.fd);
  reports.gravity_file.fd = writable;
  // Sample1 is not added again; the failed write has to have kept it pending in reports.
  EXPECT_EQ(objcount::write_reports(reports), nullptr);
  EXPECT_EQ(file_text(objcount::COUNT_REPORT_NAME),
            "Image file name, number of sample\nSample0.bmp, 1\n"
            "Sample1.bmp, 1\n");
  EXPECT_EQ(file_text(objcount::GRAVITY_REPORT_NAME),
            "Sample0.bmp, 1\nLable, X, Y\n1, 3, 4\n\n"
            "Sample1.bmp, 1\nLable, X, Y\n1, 3, 4\n\n");
  // Written again, nothing is repeated.
  EXPECT_EQ(objcount::write_reports(reports), nullptr);
  EXPECT_EQ(file_text(objcount::COUNT_REPORT_NAME).size(), 64U);
}

TEST(Names, FollowTheSampleIndex) {
  // Numbering starts at 0 without padding, and both names share the index: 2 gives Sample2.bmp and
  // Result2.bmp.
  for (int n = 0; n < 4; ++n) {
    const objcount::SampleNames names = objcount::names_of_sample(n);
    EXPECT_EQ(std::string(names.Image_name),
              "Sample" + std::to_string(n) + ".bmp");
    EXPECT_EQ(std::string(names.Result_name),
              "Result" + std::to_string(n) + ".bmp");
  }
}

}  // namespace
