#include "app/command_line.h"

#include <cstdio>
#include <cstring>

#ifndef OBJCOUNT_VERSION
#error "the build defines OBJCOUNT_VERSION"
#endif

namespace objcount {

namespace {

constexpr int STATUS_USAGE_ERROR = 2;

const char* const USAGE =
    "Usage: objcount [--help | --version]\n"
    "\n"
    "Counts and locates the objects in Sample0.bmp ... Sample3.bmp of the\n"
    "working directory: pixels with red 40 or more are object; regions of\n"
    "them joined horizontally or vertically and larger than 50 pixels are\n"
    "numbered in scan order and located by their centroids.\n"
    "\n"
    "Writes, replacing earlier ones:\n"
    "  result(number of samples).txt  the number of regions per sample\n"
    "  result(gravity).txt            each region's number and centroid\n"
    "  Result0.bmp ... Result3.bmp    the regions white on black, numbered\n"
    "\n"
    "With a display, each sample is shown beside its result until a key is\n"
    "pressed; without one (DISPLAY unset), nothing is shown. In the windows:\n"
    "  mouse wheel    zoom both about the pointer\n"
    "  drag           move both views (left button)\n"
    "  double click   the whole picture again\n"
    "  pointing       outlines the region under the pointer and tells its\n"
    "                 number, area and centroid, or why nothing is counted\n"
    "  any key        next sample; so does closing either window\n"
    "\n"
    "Exit status: 0 when all four samples are done, 1 when the run stops\n"
    "early (one line on standard output says why), 2 for a wrong argument.\n";

bool is(const char* argument, const char* option) {
  return std::strcmp(argument, option) == 0;
}

Request request_of(const char* argument) {
  if (is(argument, "-h") || is(argument, "--help")) return Request::help;
  if (is(argument, "--version")) return Request::version;
  return Request::refused;
}

}  // namespace

CommandLine parse_command_line(int argc, const char* const* argv) {
  if (argc <= 1) return {};
  const Request first = request_of(argv[1]);
  if (first == Request::refused) return {Request::refused, argv[1]};
  // A help or version request stands alone.
  if (argc > 2) return {Request::refused, argv[2]};
  return {first, nullptr};
}

int answer_request(const CommandLine& command_line) {
  switch (command_line.request) {
    case Request::run:
      return 0;
    case Request::help:
      std::fputs(USAGE, stdout);
      return 0;
    case Request::version:
      std::puts("objcount " OBJCOUNT_VERSION);
      return 0;
    case Request::refused:
      break;
  }
  std::fprintf(stderr,
               "objcount: unrecognised argument '%s'\n"
               "Try 'objcount --help'.\n",
               command_line.refused);
  return STATUS_USAGE_ERROR;
}

}  // namespace objcount
