#pragma once
// The two text reports. Each is written whole into a new file and named
// over the one before (see support/new_file.h), at the start with its
// header and then after each sample: whenever a report has its name, it
// holds its header and whole samples, and the centroid report takes a
// sample before the count report does.

#include <string>

#include <opencv2/core.hpp>

namespace objcount {

constexpr const char* COUNT_REPORT_NAME = "result(number of samples).txt";
constexpr const char* GRAVITY_REPORT_NAME = "result(gravity).txt";

struct Reports {
  std::string count_text;
  std::string gravity_text;
  // Whether each file holds its text as it stands.
  bool count_written = false;
  bool gravity_written = false;
  // The system's error number of the last report that could not be
  // written (0: none yet), and whether it failed in taking its text
  // rather than in being made or named.
  int error = 0;
  bool text_refused = false;
};

// Replaces the count report with its header, then the centroid report
// with an empty one. Returns the name of the report that could not be
// written (why, in reports.error), or nullptr; the centroid report is not
// tried when the count report fails.
const char* open_reports(Reports& reports);

// Adds the sample's block to the centroid report's text and its line to
// the count report's: `region_count` regions whose centroids (x = column,
// y = row) are centroids[0] for label 1 up to centroids[region_count - 1].
void add_sample_to_reports(Reports& reports, const char* Image_name,
                           const cv::Point* centroids, int region_count);

// Writes each report whose file does not hold its text yet, the centroid
// report first. Returns the name of the first that could not be written
// (why, in reports.error; its file keeps what it held, and the count
// report is not tried after the centroid report fails), or nullptr. May
// be called again after a failure.
const char* write_reports(Reports& reports);

}  // namespace objcount
