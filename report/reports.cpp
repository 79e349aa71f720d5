#include "report/reports.h"

namespace objcount {

bool open_reports(Reports& reports) {
  reports.count_report = std::fopen(COUNT_REPORT_NAME, "w");
  if (reports.count_report == nullptr) return false;
  std::fputs("Image file name, number of sample\n", reports.count_report);
  reports.gravity_report = std::fopen(GRAVITY_REPORT_NAME, "w");
  return reports.gravity_report != nullptr;
}

void write_sample_reports(Reports& reports, const char* Image_name,
                          const cv::Point* centroids, int region_count) {
  std::fprintf(reports.count_report, "%s, %d\n", Image_name, region_count);
  std::fprintf(reports.gravity_report, "%s, %d\nLable, X, Y\n", Image_name,
               region_count);
  for (int k = 0; k < region_count; ++k) {
    std::fprintf(reports.gravity_report, "%d, %d, %d\n", k + 1, centroids[k].x,
                 centroids[k].y);
  }
  std::fputs("\n", reports.gravity_report);
}

namespace {

// False when the stream has lost any text written to it.
bool flushed_whole(std::FILE* report) {
  if (report == nullptr) return true;
  const bool flushed = std::fflush(report) == 0;
  return flushed && std::ferror(report) == 0;
}

bool closed_whole(std::FILE* report) {
  if (report == nullptr) return true;
  const bool kept = std::ferror(report) == 0;
  return std::fclose(report) == 0 && kept;
}

}  // namespace

const char* report_that_failed(Reports& reports) {
  if (!flushed_whole(reports.count_report)) return COUNT_REPORT_NAME;
  if (!flushed_whole(reports.gravity_report)) return GRAVITY_REPORT_NAME;
  return nullptr;
}

const char* close_reports(Reports& reports) {
  const bool count_closed = closed_whole(reports.count_report);
  const bool gravity_closed = closed_whole(reports.gravity_report);
  reports = Reports{};
  if (!count_closed) return COUNT_REPORT_NAME;
  if (!gravity_closed) return GRAVITY_REPORT_NAME;
  return nullptr;
}

}  // namespace objcount
