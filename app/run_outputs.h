#pragma once
// What a run writes of each picture beside its result picture, behind one
// interface: the two reports, and the table and the summary where they
// are asked for. Each
// holds whole pictures: a picture's lines are on trial until its result
// picture has its name, and taken back otherwise.
//
//   open_outputs        each output made, the table and the summary first,
//                       so that one that cannot be made stops the run
//                       before the reports are replaced
//   add_to_outputs      a picture's lines added to each
//   write_outputs       each brought up to its text, from one output on;
//                       the first that could not be, and why
//   LinesOnTrial        while it lives, the lines added since it began are
//                       taken back unless kept
//
// A new output is a member of RunOutputs and its part in each of these.

#include <optional>
#include <string>

#include <sys/types.h>

#include "analysis/sample_analysis.h"
#include "app/stops.h"
#include "report/reports.h"
#include "report/summary.h"
#include "report/table.h"

namespace objcount {

struct RunOutputs {
  Reports reports;
  Table table;    // no path: none asked for
  Table summary;  // likewise
};

// The reports in `folder` (empty: the working folder; else ending in a
// slash).
std::optional<Stop> open_outputs(RunOutputs& outputs,
                                 const std::string& folder = {});
// `picture` is the size of the picture the result is of.
void add_to_outputs(RunOutputs& outputs, const std::string& Image_name,
                    const SampleResult& result, cv::Size picture);

// The outputs in the order they are written.
enum class Output { reports, table, summary, none };

struct Unwritten {
  Output output = Output::none;
  const char* path = nullptr;
  int error = 0;
};

// Writes each output from `from` on; the first that could not be written,
// or nothing. May be called again from that one after a failure.
std::optional<Unwritten> write_outputs(RunOutputs& outputs,
                                       Output from = Output::reports);

struct LinesOnTrial {
  RunOutputs& outputs;
  ReportEnds reports;
  off_t table = 0;
  off_t summary = 0;
  bool kept = false;

  explicit LinesOnTrial(RunOutputs& owner);
  LinesOnTrial(const LinesOnTrial&) = delete;
  LinesOnTrial& operator=(const LinesOnTrial&) = delete;
  ~LinesOnTrial();
};

}  // namespace objcount
