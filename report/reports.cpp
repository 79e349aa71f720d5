#include "report/reports.h"

namespace objcount {

bool open_reports(Reports& reports) {
  reports.count_report = std::fopen(COUNT_REPORT_NAME, "w");
  if (reports.count_report == nullptr) return false;
  std::fputs("Image file name, number of sample\n", reports.count_report);
  reports.gravity_report = std::fopen(GRAVITY_REPORT_NAME, "w");
  return reports.gravity_report != nullptr;
}

void write_sample_head(Reports& reports, const char* Image_name, int count) {
  std::fprintf(reports.count_report, "%s, %d\n", Image_name, count);
  std::fprintf(reports.gravity_report, "%s, %d\nLable, X, Y\n", Image_name,
               count);
}

void write_centroid_line(Reports& reports, int k, cv::Point centre) {
  std::fprintf(reports.gravity_report, "%d, %d, %d\n", k, centre.x, centre.y);
}

void write_block_end(Reports& reports) {
  std::fputs("\n", reports.gravity_report);
}

void close_reports(Reports& reports) {
  if (reports.count_report != nullptr) std::fclose(reports.count_report);
  if (reports.gravity_report != nullptr) std::fclose(reports.gravity_report);
  reports = Reports{};
}

}  // namespace objcount
