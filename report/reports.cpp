#include "report/reports.h"

#include "support/new_file.h"

namespace objcount {

namespace {

std::string decimal(int value) { return std::to_string(value); }

// The report's file brought up to its text: made with it at first,
// appended to after.
bool up_to_date(Reports& reports, const std::string& path, GrowingFile& file,
                std::string& text) {
  reports.error = write_pending(file, path, text, reports.text_refused);
  return reports.error == 0;
}

}  // namespace

const char* open_reports(Reports& reports, const std::string& folder) {
  reports = Reports{};
  reports.folder = folder;
  reports.count_path = folder + COUNT_REPORT_NAME;
  reports.gravity_path = folder + GRAVITY_REPORT_NAME;
  reports.count_text = "Image file name, number of sample\n";
  return write_reports(reports);
}

void add_sample_to_reports(Reports& reports, const std::string& Image_name,
                           const cv::Point* centroids, int region_count) {
  const std::string head = Image_name + ", " + decimal(region_count) + "\n";
  reports.gravity_text += head + "Lable, X, Y\n";
  for (int k = 0; k < region_count; ++k) {
    reports.gravity_text += decimal(k + 1) + ", " + decimal(centroids[k].x) +
                            ", " + decimal(centroids[k].y) + "\n";
  }
  reports.gravity_text += "\n";
  reports.count_text += head;
}

const char* write_reports(Reports& reports) {
  // The count report's header comes first of all; after it, each sample
  // reaches the centroid report first. An ending signal finds both
  // reports with the sample or neither.
  const NamingsTogether both;
  if (reports.count_file.fd < 0 &&
      !up_to_date(reports, reports.count_path, reports.count_file,
                  reports.count_text)) {
    return reports.count_path.c_str();
  }
  if (!up_to_date(reports, reports.gravity_path, reports.gravity_file,
                  reports.gravity_text)) {
    return reports.gravity_path.c_str();
  }
  if (!up_to_date(reports, reports.count_path, reports.count_file,
                  reports.count_text)) {
    return reports.count_path.c_str();
  }
  return nullptr;
}

ReportEnds report_ends(const Reports& reports) {
  return {reports.count_file.size, reports.gravity_file.size};
}

void take_back_reports(Reports& reports, const ReportEnds& ends) {
  // An ending signal finds both reports with the picture or neither.
  const NamingsTogether both;
  take_back_to(reports.count_file, ends.count);
  take_back_to(reports.gravity_file, ends.gravity);
  reports.count_text.clear();
  reports.gravity_text.clear();
}

}  // namespace objcount
