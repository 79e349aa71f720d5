#include "report/reports.h"

#include <cerrno>
#include <cstdio>

#include <unistd.h>

#include "support/new_file.h"

namespace objcount {

namespace {

bool write_fully(int fd, const std::string& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t written = ::write(fd, text.data() + done, text.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      if (written == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(written);
  }
  return true;
}

// The report as `text`, whole, under `name`.
bool replaced(Reports& reports, const char* name, const std::string& text) {
  NewFile file;
  reports.text_refused = false;
  reports.error = begin_new_file(file);
  if (reports.error != 0) return false;
  if (!write_fully(file.fd, text)) {
    reports.error = errno;
    reports.text_refused = true;
    return false;
  }
  reports.error = name_new_file(file, name);
  return reports.error == 0;
}

std::string decimal(int value) { return std::to_string(value); }

}  // namespace

const char* open_reports(Reports& reports) {
  reports.count_text = "Image file name, number of sample\n";
  reports.gravity_text.clear();
  if (!replaced(reports, COUNT_REPORT_NAME, reports.count_text)) {
    return COUNT_REPORT_NAME;
  }
  if (!replaced(reports, GRAVITY_REPORT_NAME, reports.gravity_text)) {
    return GRAVITY_REPORT_NAME;
  }
  return nullptr;
}

const char* write_sample_reports(Reports& reports, const char* Image_name,
                                 const cv::Point* centroids, int region_count) {
  const std::string head =
      std::string(Image_name) + ", " + decimal(region_count) + "\n";
  std::string block = head + "Lable, X, Y\n";
  for (int k = 0; k < region_count; ++k) {
    block += decimal(k + 1) + ", " + decimal(centroids[k].x) + ", " +
             decimal(centroids[k].y) + "\n";
  }
  block += "\n";
  if (!replaced(reports, GRAVITY_REPORT_NAME, reports.gravity_text + block)) {
    return GRAVITY_REPORT_NAME;
  }
  reports.gravity_text += block;
  if (!replaced(reports, COUNT_REPORT_NAME, reports.count_text + head)) {
    return COUNT_REPORT_NAME;
  }
  reports.count_text += head;
  return nullptr;
}

}  // namespace objcount
