#pragma once
// What a run writes of each picture beside its result picture, behind one
// interface: the two reports, and the table where one is asked for. Each
// holds whole pictures: a picture's lines are on trial until its result
// picture has its name, and taken back otherwise.
//
//   open_outputs        each output made, the table first, so that a table
//                       that cannot be made stops the run before the
//                       reports are replaced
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
#include "report/table.h"

namespace objcount {

struct RunOutputs {
  Reports reports;
  Table table;  // no path: none asked for
};

std::optional<Stop> open_outputs(RunOutputs& outputs);
void add_to_outputs(RunOutputs& outputs, const std::string& Image_name,
                    const SampleResult& result);

// The outputs in the order they are written.
enum class Output { reports, table, none };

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
  bool kept = false;

  explicit LinesOnTrial(RunOutputs& owner);
  LinesOnTrial(const LinesOnTrial&) = delete;
  LinesOnTrial& operator=(const LinesOnTrial&) = delete;
  ~LinesOnTrial();
};

}  // namespace objcount
