/*
 * Passes each step of a run's writing on to the reports, the table and the summary, skipping a
 * table or summary whose path is empty. Lines added for a picture are brought to the files by a
 * later write_outputs, which can resume from the output that failed. A LinesOnTrial made before
 * the lines are added remembers where each output ended, and its destructor rolls back to there
 * unless `kept` was set.
 */
#include "app/run_outputs.h"

#include <cstddef>
#include <utility>

#include "analysis/common/image_conventions.h"

namespace objcount {

namespace {

bool wanted(const Table& table) { return !table.path.empty(); }

// The value the level was applied to, as the options name it.
std::string value_named(const PixelValue& value) {
  // A range names just the spans that are set: hue 20-40 with brightness 100-255 and no saturation
  // gives "hue 20-40 brightness 100-255".
  if (!is_range(value)) return channel_name(value.channel);
  std::string named;
  const std::pair<const char*, const std::optional<ValueSpan>*> spans[] = {
      {"hue", &value.range.hue},
      {"saturation", &value.range.saturation},
      {"brightness", &value.range.brightness}};
  for (const auto& [name, span] : spans) {
    if (!*span) continue;
    if (!named.empty()) named += ' ';
    named += std::string(name) + ' ' + std::to_string((*span)->low) + '-' +
             std::to_string((*span)->high);
  }
  return named;
}

PictureSummary summary_of(const SampleResult& result, cv::Size picture) {
  PictureSummary summary;
  summary.count = result.region_count;
  // Entries below FIRST_LABEL are no counted object's area and stay out of the total.
  for (std::size_t k = FIRST_LABEL; k < result.Area.size(); ++k) {
    summary.total_area += result.Area[k];
  }
  summary.width = picture.width;
  summary.height = picture.height;
  const ObjectLevel& level = result.level;
  summary.channel = value_named(level.value);
  // The summary's level keeps its default where no single level applies: nothing was found to
  // level, or a range was used.
  if (!level.nothing && !is_range(level.value)) summary.level = level.level;
  summary.dark = level.dark;
  return summary;
}

// A disk too full for the header is a write that failed, as it is later
// in the run.
Stop not_opened(const char* path, int error, bool text_refused) {
  return text_refused ? unwritten(path, error) : report_not_opened(path, error);
}

}  // namespace

std::optional<Stop> open_outputs(RunOutputs& outputs,
                                 const std::string& folder) {
  Table& table = outputs.table;
  if (wanted(table) && !open_table(table)) {
    return not_opened(table.path.c_str(), table.error, table.text_refused);
  }
  Table& summary = outputs.summary;
  if (wanted(summary) && !open_table(summary, SUMMARY_HEADER)) {
    return not_opened(summary.path.c_str(), summary.error,
                      summary.text_refused);
  }
  Reports& reports = outputs.reports;
  if (const char* unopened = open_reports(reports, folder)) {
    return not_opened(unopened, reports.error, reports.text_refused);
  }
  return std::nullopt;
}

void add_to_outputs(RunOutputs& outputs, const std::string& Image_name,
                    const SampleResult& result, cv::Size picture) {
  // The pointer skips the entries below FIRST_LABEL, so Gravity must hold at least region_count
  // entries from there on.
  add_sample_to_reports(outputs.reports, Image_name,
                        result.Gravity.data() + FIRST_LABEL,
                        result.region_count);
  if (wanted(outputs.table)) {
    add_sample_to_table(outputs.table, Image_name, result.measures);
  }
  if (wanted(outputs.summary)) {
    outputs.summary.text +=
        summary_row(Image_name, summary_of(result, picture));
  }
}

std::optional<Unwritten> write_outputs(RunOutputs& outputs, Output from) {
  if (from == Output::reports) {
    if (const char* failed = write_reports(outputs.reports)) {
      return Unwritten{Output::reports, failed, outputs.reports.error};
    }
  }
  for (const auto& [output, table] :
       {std::pair{Output::table, &outputs.table},
        std::pair{Output::summary, &outputs.summary}}) {
    // Compares by the order in which Output is declared: resuming from Output::summary passes over
    // the reports and the table, and Output::none writes nothing.
    if (from > output || !wanted(*table)) continue;
    if (!write_table(*table)) {
      // The path points into the table's own string, so it is good only while `outputs` lives and
      // that path is unchanged.
      return Unwritten{output, table->path.c_str(), table->error};
    }
  }
  return std::nullopt;
}

LinesOnTrial::LinesOnTrial(RunOutputs& owner)
    : outputs(owner),
      reports(report_ends(owner.reports)),
      table(owner.table.file.size),
      summary(owner.summary.file.size) {}

LinesOnTrial::~LinesOnTrial() {
  // Runs on an early return or an exception too, so `kept` has to be set before the scope ends for
  // the lines to stay.
  if (kept) return;
  take_back_reports(outputs.reports, reports);
  if (wanted(outputs.table)) take_back_table(outputs.table, table);
  if (wanted(outputs.summary)) take_back_table(outputs.summary, summary);
}

}  // namespace objcount
