#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/sample_analysis.h"
#include "app/batch.h"
#include "app/join.h"
#include "picture_files/result_picture.h"

namespace objcount {

// What the command line asks for. A run takes options that set what
// counts as an object, then the pictures to count; help and version answer
// alone. Anything wrong is refused before a file is touched, since a run
// replaces earlier results.
enum class Request { run, join, help, version, refused };

// The options that set the value and its level, as given, before they
// are checked against each other.
struct GivenValue {
  bool red = false;
  bool level = false;
  std::optional<Channel> channel;
};

struct CommandLine {
  Request request = Request::run;
  // What counts as an object in this run; without options, red 40 or more
  // and regions of over 50 pixels.
  ObjectRule rule;
  // The table's file, where one is asked for.
  std::string table;
  // The summary's file, likewise.
  std::string summary;
  ResultFormat results = ResultFormat::bmp;
  bool results_by_name = false;
  // The folder every output goes to; empty: the working folder.
  std::string output;
  // As named, in order; none: the four samples.
  std::vector<std::string> pictures;
  // A picture that cannot be counted is left out rather than a stop.
  bool keep_going = false;
  // The arguments are the output folders of parts of one run, to join.
  bool join = false;
  GivenValue given;
  // The last of --limit (true) and --no-limit (false), where either was
  // given.
  std::optional<bool> limit;
  // Why the command line was refused: one line, without the program's name.
  std::string refusal;
};

// Reads the options as getopt_long does, in any order, "--red 108" or
// "--red=108", the last of a repeated option holding: --red N (0 .. 255)
// or --red auto, --channel NAME, --level N or auto, --hue LOW-HIGH,
// --saturation LOW-HIGH, --brightness LOW-HIGH, --dark, --min-area N
// (0 or more), --max-area N (above the smallest area), --exclude-edges,
// --fill-holes, --no-limit, --limit, --table FILE and --summary FILE (no file
// the run reads or writes, nor each other), --keep-going, -h or --help,
// --version; the arguments that are not options (all after --) are the
// pictures, neither folders nor files the run writes.
CommandLine parse_command_line(int argc, char** argv);

// The run a command line asks for, or the join of parts.
RunRequest run_request_of(const CommandLine& command_line);
JoinRequest join_request_of(const CommandLine& command_line);

// Prints what the command line asks for (usage, version, or the refusal on
// standard error) and returns the exit status; for Request::run it prints
// nothing and returns 0.
int answer_request(const CommandLine& command_line);

}  // namespace objcount
