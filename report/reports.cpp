#include "report/reports.h"

#include <cerrno>

namespace objcount {

bool open_reports(Reports& reports) {
  reports.count_report = std::fopen(COUNT_REPORT_NAME, "w");
  if (reports.count_report == nullptr) {
    reports.error = errno;
    return false;
  }
  std::fputs("Image file name, number of sample\n", reports.count_report);
  reports.gravity_report = std::fopen(GRAVITY_REPORT_NAME, "w");
  if (reports.gravity_report == nullptr) reports.error = errno;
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

// False when the stream has lost any text written to it; the error
// number is kept then. A stream's error flag says that a write failed but
// not why; the failed write left its number in errno, which the flush of
// what is left may only set anew.
bool flushed_whole(std::FILE* report, int& error) {
  if (report == nullptr) return true;
  errno = 0;
  const bool flushed = std::fflush(report) == 0;
  if (flushed && std::ferror(report) == 0) return true;
  error = errno != 0 ? errno : EIO;
  return false;
}

bool closed_whole(std::FILE* report, int& error) {
  if (report == nullptr) return true;
  const bool kept = std::ferror(report) == 0;
  errno = 0;
  if (std::fclose(report) == 0 && kept) return true;
  error = errno != 0 ? errno : EIO;
  return false;
}

}  // namespace

const char* report_that_failed(Reports& reports) {
  if (!flushed_whole(reports.count_report, reports.error)) {
    return COUNT_REPORT_NAME;
  }
  if (!flushed_whole(reports.gravity_report, reports.error)) {
    return GRAVITY_REPORT_NAME;
  }
  return nullptr;
}

const char* close_reports(Reports& reports) {
  int count_error = 0;
  int gravity_error = 0;
  const bool count_closed = closed_whole(reports.count_report, count_error);
  const bool gravity_closed =
      closed_whole(reports.gravity_report, gravity_error);
  reports = Reports{};
  reports.error = count_closed ? gravity_error : count_error;
  if (!count_closed) return COUNT_REPORT_NAME;
  if (!gravity_closed) return GRAVITY_REPORT_NAME;
  return nullptr;
}

}  // namespace objcount
