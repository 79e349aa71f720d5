#pragma once

#include <cstdio>

#include <opencv2/core.hpp>

namespace objcount {

constexpr const char* COUNT_REPORT_NAME = "result(number of samples).txt";
constexpr const char* GRAVITY_REPORT_NAME = "result(gravity).txt";

struct Reports {
  std::FILE* count_report = nullptr;
  std::FILE* gravity_report = nullptr;
  // The system's error number of the last report that could not be
  // opened, flushed or closed (0: none yet).
  int error = 0;
};

// Opens (and empties) both reports in the working directory and writes the
// count report's header. False when either cannot be opened (why, in
// reports.error); the gravity report is not tried when the count report
// fails. Whatever did open stays open, to be closed by close_reports.
bool open_reports(Reports& reports);

// The sample's line in the count report and its block in the centroid
// report: `region_count` regions whose centroids (x = column, y = row) are
// centroids[0] for label 1 up to centroids[region_count - 1].
void write_sample_reports(Reports& reports, const char* Image_name,
                          const cv::Point* centroids, int region_count);

// Hands what has been written so far to the files. Returns the name of the
// first report that has failed to take any of it (why, in reports.error),
// or nullptr when both have taken everything.
const char* report_that_failed(Reports& reports);

// Closes the count report, then the centroid report; either may be absent.
// Returns the name of the first report whose last text could not be
// written (why, in reports.error), or nullptr.
const char* close_reports(Reports& reports);

}  // namespace objcount
