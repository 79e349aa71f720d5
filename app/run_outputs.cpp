#include "app/run_outputs.h"

#include "analysis/common/image_conventions.h"

namespace objcount {

namespace {

bool wants_table(const RunOutputs& outputs) {
  return !outputs.table.path.empty();
}

// A disk too full for the header is a write that failed, as it is later
// in the run.
Stop not_opened(const char* path, int error, bool text_refused) {
  return text_refused ? unwritten(path, error) : report_not_opened(path, error);
}

}  // namespace

std::optional<Stop> open_outputs(RunOutputs& outputs) {
  Table& table = outputs.table;
  if (wants_table(outputs) && !open_table(table)) {
    return not_opened(table.path.c_str(), table.error, table.text_refused);
  }
  Reports& reports = outputs.reports;
  if (const char* unopened = open_reports(reports)) {
    return not_opened(unopened, reports.error, reports.text_refused);
  }
  return std::nullopt;
}

void add_to_outputs(RunOutputs& outputs, const std::string& Image_name,
                    const SampleResult& result) {
  add_sample_to_reports(outputs.reports, Image_name,
                        result.Gravity.data() + FIRST_LABEL,
                        result.region_count);
  if (wants_table(outputs)) {
    add_sample_to_table(outputs.table, Image_name, result.measures);
  }
}

std::optional<Unwritten> write_outputs(RunOutputs& outputs, Output from) {
  if (from == Output::reports) {
    if (const char* failed = write_reports(outputs.reports)) {
      return Unwritten{Output::reports, failed, outputs.reports.error};
    }
  }
  Table& table = outputs.table;
  if (wants_table(outputs) && !write_table(table)) {
    return Unwritten{Output::table, table.path.c_str(), table.error};
  }
  return std::nullopt;
}

LinesOnTrial::LinesOnTrial(RunOutputs& owner)
    : outputs(owner),
      reports(report_ends(owner.reports)),
      table(owner.table.file.size) {}

LinesOnTrial::~LinesOnTrial() {
  if (kept) return;
  take_back_reports(outputs.reports, reports);
  if (wants_table(outputs)) take_back_table(outputs.table, table);
}

}  // namespace objcount
