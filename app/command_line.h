#pragma once

namespace objcount {

// What the command line asks for. A run takes no arguments; the only ones
// understood are the help and the version, and anything else is refused
// before a file is touched, since a run replaces earlier results.
enum class Request { run, help, version, refused };

struct CommandLine {
  Request request = Request::run;
  // The argument refused, when the request is refused.
  const char* refused = nullptr;
};

CommandLine parse_command_line(int argc, const char* const* argv);

// Prints what the command line asks for (usage, version, or the refusal on
// standard error) and returns the exit status; for Request::run it prints
// nothing and returns 0.
int answer_request(const CommandLine& command_line);

}  // namespace objcount
