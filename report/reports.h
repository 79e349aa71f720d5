#pragma once
// The two text reports. Each is made whole at the start, with its header,
// replacing the one before (see support/new_file.h), and each picture's
// text is then appended to it (support/growing_file.h), the centroid
// report's before the count report's: the reports hold their header and
// whole pictures, and the centroid report takes a picture before the
// count report does. Each byte is written once, however many the pictures.

#include <string>

#include <opencv2/core.hpp>

#include "support/growing_file.h"

namespace objcount {

constexpr const char* COUNT_REPORT_NAME = "result(number of samples).txt";
constexpr const char* GRAVITY_REPORT_NAME = "result(gravity).txt";

struct Reports {
  // Where they are written: the working folder, or another ending in a
  // slash; their paths are this and their names.
  std::string folder;
  std::string count_path = COUNT_REPORT_NAME;
  std::string gravity_path = GRAVITY_REPORT_NAME;
  GrowingFile count_file;
  GrowingFile gravity_file;
  // Text not in its file yet.
  std::string count_text;
  std::string gravity_text;
  // The system's error number of the last report that could not be
  // written (0: none yet), and whether it failed in taking its text
  // rather than in being made or named.
  int error = 0;
  bool text_refused = false;
};

// Replaces the count report with its header, then the centroid report
// with an empty one, in `folder` (empty: the working folder; else ending
// in a slash). Returns the path of the report that could not be written
// (why, in reports.error), or nullptr; the centroid report is not tried
// when the count report fails.
const char* open_reports(Reports& reports, const std::string& folder = {});

// Adds the sample's block to the centroid report's text and its line to
// the count report's: `region_count` regions whose centroids (x = column,
// y = row) are centroids[0] for label 1 up to centroids[region_count - 1].
void add_sample_to_reports(Reports& reports, const std::string& Image_name,
                           const cv::Point* centroids, int region_count);

// Writes the text each report's file does not hold yet, the centroid
// report first. Returns the name of the first that could not be written
// (why, in reports.error; its file keeps what it held, and the count
// report is not tried after the centroid report fails), or nullptr. May
// be called again after a failure.
const char* write_reports(Reports& reports);

// Where each report's file ends: what a picture's lines are taken back to.
struct ReportEnds {
  off_t count = 0;
  off_t gravity = 0;
};
ReportEnds report_ends(const Reports& reports);

// Both files cut back to `ends`, and the text not written yet dropped: a
// picture whose result picture is not saved leaves nothing in them.
void take_back_reports(Reports& reports, const ReportEnds& ends);

}  // namespace objcount
