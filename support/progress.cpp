/*
 * Draws a one-line counter on standard error; start_progress decides once whether the run shows
 * it, and the other two calls follow its flags.
 */
#include "support/progress.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace objcount {

namespace {

struct Progress {
  bool on = false;
  bool shown = false;
  int total = 0;
};

Progress& progress() {
  static Progress shared;
  return shared;
}

// Back to the line's start, and the line cleared.
constexpr const char* CLEAR_LINE = "\r\033[K";

}  // namespace

void start_progress(int total) {
  Progress& line = progress();
  line.total = total;
  // With the limit at 4, a run of 5 pictures is the smallest to get a line.
  line.on = total > MOST_WITHOUT_PROGRESS && ::isatty(STDERR_FILENO) == 1;
  line.shown = false;
}

void show_progress(int done) {
  Progress& line = progress();
  if (!line.on) return;
  const std::string text = std::string(CLEAR_LINE) +
                           "objcount: " + std::to_string(done) + " of " +
                           std::to_string(line.total) + " pictures";
  std::fputs(text.c_str(), stderr);
  line.shown = true;
}

void hide_progress() {
  Progress& line = progress();
  // Nothing drawn means nothing written, so redirected output gets no escape codes.
  if (!line.shown) return;
  std::fputs(CLEAR_LINE, stderr);
  line.shown = false;
}

}  // namespace objcount
