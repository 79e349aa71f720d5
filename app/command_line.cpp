/*
 * Turns the program's arguments into a CommandLine, and that into the request of a run or a join,
 * or into an answer printed at once. parse_command_line hands each option to a take_ function,
 * which stores the value or leaves a message in `refusal` and returns false; the first refusal
 * ends the parsing. Only when all options are read are they checked against each other and against
 * the files to be read and written, since they may come in any order. The output folder is made
 * last, so a refused command line leaves nothing on the disk.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <getopt.h>
#include <sys/stat.h>

#include "app/names.h"

#ifndef OBJCOUNT_VERSION
#error "the build defines OBJCOUNT_VERSION"
#endif

namespace objcount {

namespace {

// Kept apart from 1, which run_batch returns for a run that stopped or left a picture out.
constexpr int STATUS_USAGE_ERROR = 2;

// Limits and defaults are plain text here, so a change to MOST_LEVEL or to the values an option
// takes has to be repeated in these lines.
const char* const USAGE =
    "Usage: objcount [OPTION]... [PICTURE]...\n"
    "       objcount --join [--output DIR] [--table NAME] [--summary NAME] "
    "PART...\n"
    "       objcount -h | --help | --version\n"
    "\n"
    "Counts and locates the objects in each PICTURE, in the order given, or\n"
    "without one in Sample0.bmp ... Sample3.bmp of the working directory:\n"
    "pixels with red 40 or more are object; regions of them joined\n"
    "horizontally or vertically and larger than 50 pixels are numbered in\n"
    "scan order and located by their centroids. A grey picture's grey level\n"
    "stands in for red. A PICTURE may be of any format the library reads\n"
    "(BMP, PNG, JPEG, TIFF ...) with 8 or 16 bits a channel, a 16-bit one\n"
    "counted in its own units (0 to 65535); -- ends the options, so that a\n"
    "picture's name may begin with -.\n"
    "\n"
    "Options:\n"
    "  --red N         object where red is N or more (0 to 255, or 65535\n"
    "                  for 16-bit pictures; default 40)\n"
    "  --red auto      a level for each picture by Otsu's method: object\n"
    "                  where red is above it; each level is told on\n"
    "                  standard error\n"
    "  --dark          objects are the darker part: red below N, or with\n"
    "                  auto, red at Otsu's threshold or below\n"
    "  --channel NAME  the value the level is applied to, in place of red:\n"
    "                  red, green, blue, grey (the library's), max (the\n"
    "                  largest component), or a stain's amount by colour\n"
    "                  deconvolution: hematoxylin, eosin, dab (0 to 255,\n"
    "                  or 65535)\n"
    "  --level N|auto  the level applied to the channel, as --red's\n"
    "                  (--red X is --channel red --level X)\n"
    "  --hue LOW-HIGH  a colour range in place of a level: object where\n"
    "                  the hue is LOW to HIGH degrees (0 to 360; 330-30\n"
    "                  wraps through 0)\n"
    "  --saturation LOW-HIGH, --brightness LOW-HIGH\n"
    "                  the same for HSV's saturation (0 to 255) and\n"
    "                  brightness (0 to 255, or 65535 for 16-bit\n"
    "                  pictures); a pixel is object within every range\n"
    "                  given\n"
    "  --min-area N    regions of N pixels or fewer are not counted\n"
    "                  (0 or more; default 50)\n"
    "  --max-area N    regions of more than N pixels are not counted\n"
    "                  (N more than --min-area's N)\n"
    "  --exclude-edges regions with a pixel on the picture's border are\n"
    "                  not counted\n"
    "  --fill-holes    each region takes in its holes, and any region in\n"
    "                  them, before its size is judged\n"
    "  --split         touching objects parted, judged by shape: each\n"
    "                  region is cut by lines of background one pixel\n"
    "                  wide into the round or long objects it holds\n"
    "  --no-limit      no stop at the 255th region: the default where\n"
    "                  PICTUREs are named\n"
    "  --limit         a stop at the 255th region, as for the four\n"
    "                  samples (the last of --limit and --no-limit holds)\n"
    "  --table FILE    a CSV table of every counted region: its picture,\n"
    "                  number, area, centre, box, mean colour, perimeter,\n"
    "                  circularity, and the mean, min, max and sum of the\n"
    "                  value the level was applied to\n"
    "  --results bmp|png|none  the result pictures as BMP (the default), as\n"
    "                  PNG (a fraction of the size), or none at all\n"
    "  --overlay       the result picture, and the Result window, show the\n"
    "                  picture with each region's outline, number and\n"
    "                  centroid drawn over it; regions left out in magenta\n"
    "  --results-by-name  each result named after its picture:\n"
    "                  IMG_0412.jpg gives IMG_0412.result.bmp\n"
    "  --output DIR    every file the run writes goes to DIR, made with its\n"
    "                  parents (--table and --summary too, unless their\n"
    "                  names hold a slash); the run locks DIR\n"
    "  --join PART...  the reports (and the --table and --summary of these\n"
    "                  names) of parts of one run, each counted with an\n"
    "                  --output of its own, joined in order into the\n"
    "                  working folder (or --output), each header once\n"
    "  --summary FILE  a CSV summary of each picture: its count, total and\n"
    "                  mean area, the share of the picture covered, the\n"
    "                  channel and level used, and its size\n"
    "  --keep-going    a picture that cannot be counted (missing, not a\n"
    "                  picture, not 8-bit, or over a limit) is left out,\n"
    "                  said on standard error, and the run goes on\n"
    "  -h, --help      this text;  --version  the version\n"
    "\n"
    "Regions are judged in this order: holes filled, split, sizes,\n"
    "the border; those left are numbered in scan order.\n"
    "\n"
    "Writes, in the working directory, replacing earlier ones:\n"
    "  result(number of samples).txt  the number of regions per picture\n"
    "  result(gravity).txt            each region's number and centroid\n"
    "  Result0.bmp, Result1.bmp ...   the regions white on black, numbered:\n"
    "                                 Result<n>.bmp for the n-th picture,\n"
    "                                 counted from 0 (.png with --results\n"
    "                                 png; none with --results none)\n"
    "  FILE of --table, of --summary  the table and the summary, where\n"
    "                                 asked for\n"
    "A picture may not be one of these files.\n"
    "\n"
    "With a display, each picture is shown beside its result until a key\n"
    "is pressed; without one (DISPLAY unset), nothing is shown. In the\n"
    "windows:\n"
    "  mouse wheel    zoom both about the pointer\n"
    "  drag           move both views (left button)\n"
    "  double click   the whole picture again\n"
    "  pointing       outlines the region under the pointer and tells its\n"
    "                 number, area and centroid, or why nothing is counted\n"
    "  any key        next picture; so does closing either window\n"
    "  Esc            with PICTUREs named: the rest are counted and saved\n"
    "                 without being shown\n"
    "On a terminal, a run of more than four pictures shows its progress on\n"
    "standard error.\n"
    "\n"
    "Exit status: 0 when every picture is done, 1 when the run stops early\n"
    "(one line on standard output says why) or, with --keep-going, when a\n"
    "picture was left out, 2 for a wrong argument.\n";

// Numbering starts at 1000, above any character code, so no long option can be mistaken for 'h',
// ':' or '?'. RED has to stay the lowest: why_not_taken takes an optopt below it for the letter of
// a short option.
enum Option : int {
  RED = 1000,
  DARK,
  CHANNEL,
  LEVEL,
  HUE,
  SATURATION,
  BRIGHTNESS,
  MIN_AREA_OPTION,
  MAX_AREA_OPTION,
  EXCLUDE_EDGES,
  FILL_HOLES,
  SPLIT,
  NO_LIMIT,
  LIMIT,
  TABLE,
  SUMMARY,
  OUTPUT,
  RESULTS,
  RESULTS_BY_NAME,
  JOIN,
  OVERLAY,
  KEEP_GOING,
  HELP,
  VERSION
};

// The null third field makes getopt_long return the fourth, an Option. The row of zeros ends the
// table both for getopt_long and for takes_no_value. A new option also needs a case where it is
// taken, and one that requires a value needs a line in why_not_taken.
const option OPTIONS[] = {
    {"red", required_argument, nullptr, RED},
    {"dark", no_argument, nullptr, DARK},
    {"channel", required_argument, nullptr, CHANNEL},
    {"level", required_argument, nullptr, LEVEL},
    {"hue", required_argument, nullptr, HUE},
    {"saturation", required_argument, nullptr, SATURATION},
    {"brightness", required_argument, nullptr, BRIGHTNESS},
    {"min-area", required_argument, nullptr, MIN_AREA_OPTION},
    {"max-area", required_argument, nullptr, MAX_AREA_OPTION},
    {"exclude-edges", no_argument, nullptr, EXCLUDE_EDGES},
    {"fill-holes", no_argument, nullptr, FILL_HOLES},
    {"split", no_argument, nullptr, SPLIT},
    {"no-limit", no_argument, nullptr, NO_LIMIT},
    {"limit", no_argument, nullptr, LIMIT},
    {"table", required_argument, nullptr, TABLE},
    {"summary", required_argument, nullptr, SUMMARY},
    {"results", required_argument, nullptr, RESULTS},
    {"output", required_argument, nullptr, OUTPUT},
    {"results-by-name", no_argument, nullptr, RESULTS_BY_NAME},
    {"join", no_argument, nullptr, JOIN},
    {"overlay", no_argument, nullptr, OVERLAY},
    {"keep-going", no_argument, nullptr, KEEP_GOING},
    {"help", no_argument, nullptr, HELP},
    {"version", no_argument, nullptr, VERSION},
    {nullptr, 0, nullptr, 0},
};

// These phrases have to read well in two places: after "takes" in wrong_value and after "needs a
// value:" in missing_value.
const char* const RED_TAKES =
    "a level from 0 to 255 (65535 for 16-bit pictures), or auto";
const char* const CHANNEL_TAKES =
    "red, green, blue, grey, max, hematoxylin, eosin or dab";
const char* const HUE_TAKES = "LOW-HIGH, whole degrees from 0 to 360";
const char* const SPAN_TAKES = "LOW-HIGH, whole numbers from 0 to 255";
const char* const BRIGHTNESS_TAKES =
    "LOW-HIGH, whole numbers from 0 to 255 (65535 for 16-bit pictures)";
// The largest value of a 16-bit picture; an 8-bit one stops at a level
// beyond its own.
constexpr int MOST_LEVEL = 65535;
const char* const MIN_AREA_TAKES = "a number of pixels, 0 or more";
const char* const MAX_AREA_TAKES = "a number of pixels";
const char* const TABLE_TAKES = "a file name";
const char* const RESULTS_TAKES = "bmp, png or none";
const char* const OUTPUT_TAKES = "a folder";

// A whole number written in decimal digits alone, up to `most`.
std::optional<std::int64_t> decimal(const char* text, std::int64_t most) {
  // strtoll alone would accept "-5", "+7", " 7" and the start of "12px"; the digits test refuses
  // them all. Empty text is tested first because it would pass that test, with 0 digits in a
  // length of 0.
  if (*text == '\0' || std::strspn(text, "0123456789") != std::strlen(text)) {
    return std::nullopt;
  }
  // strtoll sets errno only when it fails, so an ERANGE from an earlier call would otherwise
  // refuse a good number.
  errno = 0;
  const long long value = std::strtoll(text, nullptr, 10);
  // ERANGE matters where `most` is INT64_MAX: 9223372036854775808 comes back as
  // 9223372036854775807, which is not above `most` and would pass for a real area.
  if (errno == ERANGE || value > most) return std::nullopt;
  return value;
}

// The value is quoted as it was typed: "x" for --results gives "--results takes bmp, png or none,
// not 'x'".
std::string wrong_value(const char* option, const char* takes,
                        const char* value) {
  return std::string(option) + " takes " + takes + ", not '" + value + "'";
}

std::string missing_value(const char* option, const char* takes) {
  return std::string(option) + " needs a value: " + takes;
}

// --red and --level take the same values.
bool take_level(const char* option, const char* value, CommandLine& line) {
  // A method's name is tried before a number. The level stored earlier, if any, stays in place but
  // the method decides whether it counts.
  if (const std::optional<LevelMethod> method = level_method_named(value)) {
    line.rule.level.method = *method;
    return true;
  }
  const std::optional<std::int64_t> level = decimal(value, MOST_LEVEL);
  if (!level) {
    line.refusal = wrong_value(option, RED_TAKES, value);
    return false;
  }
  // The method is set back as well, so that in "--level auto --level 60" the last one holds.
  line.rule.level.method = LevelMethod::given;
  line.rule.level.level = static_cast<int>(*level);
  return true;
}

// The channel goes to `given`, not yet into the rule: values_agree must still tell a channel that
// was asked for from the default, to find a clash with --red or a colour range.
bool take_channel(const char* value, CommandLine& line) {
  const std::optional<Channel> channel = channel_named(value);
  if (!channel) {
    line.refusal = wrong_value("--channel", CHANNEL_TAKES, value);
    return false;
  }
  line.given.channel = *channel;
  return true;
}

// "LOW-HIGH": two whole numbers up to `most`; for a hue LOW may be above
// HIGH, which wraps through 0, for the others not.
bool take_span(const char* option, const char* value, int most,
               std::optional<ValueSpan>& span, CommandLine& line) {
  // The hue is known by its limit alone. Another span that ended at 360 would be allowed to wrap
  // and would get the hue's message.
  const bool hue = most == 360;
  const char* takes = hue                  ? HUE_TAKES
                      : most == MOST_LEVEL ? BRIGHTNESS_TAKES
                                           : SPAN_TAKES;
  // The split is at the first dash: "330-30" gives 330 and 30. In "10-20-30" the second half is
  // "20-30", and in "-30" the first half is empty; decimal refuses both.
  const char* dash = std::strchr(value, '-');
  // The low half is copied because decimal reads up to a terminating zero, and in `value` the dash
  // follows it.
  const std::optional<std::int64_t> low =
      dash == nullptr ? std::nullopt
                      : decimal(std::string(value, dash).c_str(), most);
  const std::optional<std::int64_t> high =
      dash == nullptr ? std::nullopt : decimal(dash + 1, most);
  if (!low || !high) {
    line.refusal = wrong_value(option, takes, value);
    return false;
  }
  // Equal ends are allowed and hold one value: 40-40 is 40 alone. For a hue, 330-30 is taken as
  // 330 to 360 and 0 to 30.
  if (!hue && *low > *high) {
    line.refusal =
        std::string(option) + " " + value + " holds nothing: LOW is above HIGH";
    return false;
  }
  // Both numbers are at most `most`, 65535 at the largest, so they fit an int. The span is written
  // only here, so a refused value leaves it as it was.
  span = ValueSpan{static_cast<int>(*low), static_cast<int>(*high)};
  return true;
}

// The area is not compared with --max-area here, as that option may still follow; options_agree
// does it once both are known.
bool take_min_area(const char* value, CommandLine& line) {
  const std::optional<std::int64_t> area = decimal(value, INT64_MAX);
  if (!area) {
    line.refusal = wrong_value("--min-area", MIN_AREA_TAKES, value);
    return false;
  }
  line.rule.min_area = *area;
  return true;
}

// Without the option max_area stays empty, and options_agree then has no upper bound to check. A 0
// passes here but is refused there, since --min-area takes nothing below 0.
bool take_max_area(const char* value, CommandLine& line) {
  const std::optional<std::int64_t> area = decimal(value, INT64_MAX);
  if (!area) {
    line.refusal = wrong_value("--max-area", MAX_AREA_TAKES, value);
    return false;
  }
  line.rule.rules.max_area = *area;
  return true;
}

bool take_table(const char* value, CommandLine& line) {
  // An empty name is how the rest of the program reads "no table", so --table "" would otherwise
  // be dropped without a word.
  if (*value == '\0') {
    line.refusal = wrong_value("--table", TABLE_TAKES, value);
    return false;
  }
  line.table = value;
  // Asking for the table also turns on the measuring of regions in the rule; --summary does not.
  line.rule.measure = true;
  return true;
}

bool take_results(const char* value, CommandLine& line) {
  const std::pair<const char*, ResultFormat> formats[] = {
      {"bmp", ResultFormat::bmp},
      {"png", ResultFormat::png},
      {"none", ResultFormat::none}};
  // Names are compared exactly, so "PNG" is refused.
  for (const auto& [name, format] : formats) {
    if (std::strcmp(value, name) == 0) {
      line.results = format;
      return true;
    }
  }
  line.refusal = wrong_value("--results", RESULTS_TAKES, value);
  return false;
}

bool take_summary(const char* value, CommandLine& line) {
  if (*value == '\0') {
    line.refusal = wrong_value("--summary", TABLE_TAKES, value);
    return false;
  }
  line.summary = value;
  return true;
}

// stat follows links, so a link to a folder counts as one. A path that cannot be looked up, such
// as one that is not there, counts as no folder.
bool is_folder(const std::string& path) {
  struct stat file {};
  return ::stat(path.c_str(), &file) == 0 && S_ISDIR(file.st_mode);
}

// The output folder as names_of_run takes it: empty for the working
// folder, else ending in a slash.
std::string output_folder(const CommandLine& line) {
  // "out" becomes "out/", while "out/" and the empty name stay as they are. The empty name is
  // tested first because back() needs at least one character.
  if (line.output.empty() || line.output.back() == '/') return line.output;
  return line.output + "/";
}

// Makes the output folder and its parents, once every argument is known
// good.
bool output_made(CommandLine& line) {
  if (line.output.empty()) return true;
  std::string made;
  std::size_t at = 0;
  // Each pass makes one more level: for "a/b" first "a", then, when no slash is left and `at` is
  // npos, the whole "a/b". The search starts one past the last slash, so the leading one of
  // "/data/out" is skipped and "/data" comes first.
  while (at != std::string::npos) {
    at = line.output.find('/', at + 1);
    made = line.output.substr(0, at);
    // EEXIST is no failure, since parents are usually there already. It is also what mkdir reports
    // for a plain file of that name, which is why the finished path is looked at again after the
    // loop. A file in the middle of the path makes the next mkdir fail instead.
    if (made.empty() || ::mkdir(made.c_str(), 0777) == 0 || errno == EEXIST) {
      continue;
    }
    line.refusal = "--output " + line.output + " cannot be made: " + made +
                   ": " + std::strerror(errno);
    return false;
  }
  // By now `made` is the whole path, so the message below names the right one.
  struct stat folder {};
  if (::stat(line.output.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) {
    line.refusal = "--output " + line.output + " cannot be made: " + made +
                   " is not a folder";
    return false;
  }
  return true;
}

// A picture the run cannot read, or would write over.
bool pictures_agree(CommandLine& line, const std::vector<SampleNames>& names) {
  // A picture that does not exist passes this test: is_folder is false for it, and the run itself
  // stops on it or leaves it out.
  for (const std::string& picture : line.pictures) {
    if (is_folder(picture)) {
      line.refusal = picture;
      line.refusal +=
          " is a folder, not a picture: name the pictures in it, as in "
          "objcount ";
      line.refusal += picture + "/*.jpg";
      return false;
    }
  }
  // Filled by written_file_named_by with the picture that names a file of the run, while the call
  // returns that file. The two can be spelled differently, and the message then gives both.
  std::string picture;
  // The table and summary already carry the output folder here, put there by output_agrees, so
  // these are the paths the run will write.
  std::vector<std::string> outputs = report_paths(output_folder(line));
  outputs.push_back(line.table);
  outputs.push_back(line.summary);
  const std::string written =
      written_file_named_by(line.pictures, names, outputs, picture);
  if (written.empty()) return true;
  line.refusal =
      "picture " + picture +
      (picture == written ? " is written by this run"
                          : " is " + written + ", which this run writes") +
      ": move the earlier results out of this folder, or run in another one";
  return false;
}

// What the options and pictures say together that none says alone.
// A name as it can be shown on a terminal: each control character as a C
// escape, so that a newline or an escape sequence in it does nothing.
std::string escaped(const std::string& name) {
  std::string shown;
  for (const char c : name) {
    // Where char is signed, a byte of a UTF-8 letter such as 0xC3 would be negative and fall below
    // 0x20. As an unsigned value it is passed through unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      shown += "\\n";
    } else if (c == '\t') {
      shown += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      // The escape is a backslash, an x and two hex digits, so with the closing zero it takes 5 of
      // the 8 bytes: the escape character 0x1B becomes \x1b.
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02x", byte);
      shown += code;
    } else {
      shown += c;
    }
  }
  return shown;
}

// The ranges have to match those in `escaped`: a character refused here but not escaped there
// would reach the terminal raw in the refusal.
bool has_control_character(const std::string& name) {
  return std::any_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  });
}

// A name that would act on a terminal, or break a line of a report, is
// refused before anything is read or written.
bool names_are_plain(CommandLine& line) {
  // Pointers to the names inside `line`, each with the word the message uses for it. They hold
  // because nothing in `line` but the refusal is changed while they are in use.
  std::vector<std::pair<const char*, const std::string*>> named;
  if (!line.table.empty()) named.emplace_back("--table", &line.table);
  if (!line.summary.empty()) named.emplace_back("--summary", &line.summary);
  for (const std::string& picture : line.pictures) {
    named.emplace_back("picture", &picture);
  }
  for (const auto& [what, name] : named) {
    if (!has_control_character(*name)) continue;
    line.refusal = std::string("a ") + what +
                   " name with a control character in it: \"" + escaped(*name) +
                   "\"";
    return false;
  }
  return true;
}

// The first colour range option given, for the refusals.
const char* range_option(const ColourRange& range) {
  // Called only when range_given holds, so with neither hue nor saturation set, brightness is the
  // one left.
  if (range.hue) return "--hue";
  if (range.saturation) return "--saturation";
  return "--brightness";
}

// The options that say what a pixel's value is, and its level, agree: a
// range takes the place of the level, and --red names both a channel and a
// level. The value is set from them.
bool values_agree(CommandLine& line) {
  const GivenValue& given = line.given;
  const ColourRange& range = line.rule.level.value.range;
  // With a range the rule's channel is left alone and no level option may be given beside it. The
  // first clash found in the order below is the one named.
  if (range_given(range)) {
    const char* other = given.red              ? "--red"
                        : given.level          ? "--level"
                        : given.channel        ? "--channel"
                        : line.rule.level.dark ? "--dark"
                                               : nullptr;
    if (other != nullptr) {
      line.refusal =
          std::string("a colour range takes the place of a level: ") +
          range_option(range) + " cannot be given with " + other;
      return false;
    }
    return true;
  }
  // Both options write the same level fields, so the earlier one would be lost without notice.
  if (given.red && given.level) {
    line.refusal =
        "--red is short for --channel red --level: give one of --red and "
        "--level";
    return false;
  }
  // "--red 60 --channel red" says one thing twice and is accepted; with --channel green the level
  // would be meant for two channels.
  if (given.red && given.channel && *given.channel != Channel::red) {
    line.refusal = std::string("--red sets the level of red, not of ") +
                   channel_name(*given.channel) + ": give --channel " +
                   channel_name(*given.channel) + " with --level";
    return false;
  }
  // Reached only without a range. Red is filled in when no --channel was given, which covers --red
  // as well as a command line with neither.
  line.rule.level.value.channel = given.channel.value_or(Channel::red);
  return true;
}

// A folder for the output that is there already, or else can be made
// later; the table and the summary go there unless their names hold a
// slash.
bool output_agrees(CommandLine& line) {
  if (line.output.empty()) return true;
  // A path that cannot be looked up passes, to be made by output_made once everything else is
  // agreed.
  struct stat file {};
  if (::stat(line.output.c_str(), &file) == 0 && !S_ISDIR(file.st_mode)) {
    line.refusal = "--output " + line.output + " is a file, not a folder";
    return false;
  }
  // The names are changed in place: with --output out, "cells.csv" becomes "out/cells.csv", while
  // "sub/cells.csv" stays relative to the working folder. tables_agree and pictures_agree compare
  // these final paths, so this has to come before them.
  for (std::string* table : {&line.table, &line.summary}) {
    // An empty name must stay empty; with the folder before it, it would look like a table that
    // was asked for.
    if (!table->empty() && table->find('/') == std::string::npos) {
      *table = output_folder(line) + *table;
    }
  }
  return true;
}

// Results named after their pictures have a name each: two pictures of
// one name (from two folders, or one named twice) are refused.
bool results_apart(CommandLine& line, const std::vector<SampleNames>& names) {
  if (!line.results_by_name || line.results == ResultFormat::none) return true;
  // Maps each result name to the picture that took it first. The pointers lead into `names`, which
  // does not change meanwhile.
  std::map<std::string, const std::string*> first_of;
  for (const SampleNames& sample : names) {
    // emplace leaves an existing entry alone and reports that nothing was added, so `at` then
    // gives the earlier picture for the message.
    const auto [at, fresh] =
        first_of.emplace(sample.Result_name, &sample.Image_name);
    if (fresh) continue;
    line.refusal = "pictures " + *at->second + " and " + sample.Image_name +
                   " would both have the result " + sample.Result_name +
                   " (--results-by-name): count them in runs of their own";
    return false;
  }
  return true;
}

// Neither the table nor the summary writes over a file the run reads or
// writes, nor over each other.
bool tables_agree(CommandLine& line, const std::vector<SampleNames>& names) {
  const std::pair<const char*, const std::string*> tables[] = {
      {"--table", &line.table}, {"--summary", &line.summary}};
  for (const auto& [option, path] : tables) {
    if (path->empty()) continue;
    std::string run_file = run_file_named_by(*path, names, output_folder(line));
    // Only the summary is compared with the table, so a clash between the two is found once and
    // told of --summary. The address tells which of the two `path` is.
    if (run_file.empty() && path == &line.summary && !line.table.empty()) {
      std::string named;
      // The same comparison as for pictures, with the summary in the picture's place and the table
      // as the only written file. `named` is just there to take the name the call hands back.
      run_file = written_file_named_by({*path}, {}, {line.table}, named);
    }
    if (!run_file.empty()) {
      line.refusal = std::string(option) + " " + *path + " would write over " +
                     run_file + ", which the run reads or writes";
      return false;
    }
  }
  return true;
}

// The parts to join are folders, and the table and the summary names in
// each; the joined files go to the output folder.
bool parts_agree(CommandLine& line) {
  // With --join the words after the options are parts, though they are held in `pictures`.
  if (line.pictures.empty()) {
    line.refusal = "--join needs the output folders of the parts to join";
    return false;
  }
  for (const std::string& part : line.pictures) {
    if (!is_folder(part)) {
      line.refusal = "--join joins folders, and " + part + " is none";
      return false;
    }
  }
  // One name is looked up in every part, so a path with a slash cannot serve. For the same reason
  // the output folder is not put before these names, as output_agrees does for a run.
  for (const std::string* name : {&line.table, &line.summary}) {
    if (name->find('/') != std::string::npos) {
      line.refusal =
          "--join takes --table and --summary as names in each "
          "part, not " +
          *name;
      return false;
    }
  }
  return names_are_plain(line);
}

// The order matters: output_agrees completes the table's and summary's paths before they are
// compared with anything, and the picture names are built before the three checks that use them.
// Each check sets the refusal itself, so the first to fail is the one told.
bool options_agree(CommandLine& line) {
  if (!names_are_plain(line)) return false;
  if (!values_agree(line)) return false;
  const ObjectRule& rule = line.rule;
  // Equal areas are refused too: with both at 50 a region would need more than 50 pixels and at
  // most 50. With --max-area 51, regions of exactly 51 are counted.
  if (rule.rules.max_area && *rule.rules.max_area <= rule.min_area) {
    line.refusal = "--max-area " + std::to_string(*rule.rules.max_area) +
                   " counts nothing: regions of " +
                   std::to_string(rule.min_area) +
                   " pixels or fewer are not counted (--min-area)";
    return false;
  }
  if (!output_agrees(line)) return false;
  // run_in_folder calls names_of_run with the same four values, so the checks judge the very names
  // the run will use. A change to one call has to be made to both.
  const std::vector<SampleNames> names =
      names_of_run(line.pictures, result_extension(line.results),
                   line.results_by_name, output_folder(line));
  if (!results_apart(line, names)) return false;
  if (!tables_agree(line, names)) return false;
  return pictures_agree(line, names);
}

bool takes_no_value(int found) {
  // The search is by value, not by position, so the table's order is free. A short option's
  // letter, or 0, is not in it and gives false.
  for (const option* o = OPTIONS; o->name != nullptr; ++o) {
    if (o->val == found) return o->has_arg == no_argument;
  }
  return false;
}

// What an option that getopt_long could not take was missing, or that it
// was not one.
std::string why_not_taken(int found, int argc, char** argv) {
  // getopt_long has already stepped past a long option it could not take, so the word stands one
  // before optind. For an unknown letter this word is not used.
  const char* argument = optind - 1 < argc ? argv[optind - 1] : "";
  // A missing value is reported as ':' and not '?' because the short option string begins with a
  // colon; optopt then holds the option's number. An option without a line here would end up being
  // called unrecognised.
  if (found == ':') {
    if (optopt == RED) return missing_value("--red", RED_TAKES);
    if (optopt == LEVEL) return missing_value("--level", RED_TAKES);
    if (optopt == CHANNEL) return missing_value("--channel", CHANNEL_TAKES);
    if (optopt == HUE) return missing_value("--hue", HUE_TAKES);
    if (optopt == SATURATION) {
      return missing_value("--saturation", SPAN_TAKES);
    }
    if (optopt == BRIGHTNESS) {
      return missing_value("--brightness", BRIGHTNESS_TAKES);
    }
    if (optopt == MIN_AREA_OPTION) {
      return missing_value("--min-area", MIN_AREA_TAKES);
    }
    if (optopt == MAX_AREA_OPTION) {
      return missing_value("--max-area", MAX_AREA_TAKES);
    }
    if (optopt == TABLE) return missing_value("--table", TABLE_TAKES);
    if (optopt == SUMMARY) return missing_value("--summary", TABLE_TAKES);
    if (optopt == RESULTS) return missing_value("--results", RESULTS_TAKES);
    if (optopt == OUTPUT) return missing_value("--output", OUTPUT_TAKES);
  }
  // "--dark=1" is reported as '?' with DARK in optopt. The word is cut at the equals sign, giving
  // "--dark takes no value".
  if (found == '?' && takes_no_value(optopt)) {
    const char* name = std::strchr(argument, '=');
    return std::string(argument, name != nullptr ? name : argument) +
           " takes no value";
  }
  // For "-x" optopt is the letter, and the message names just that, even from a group of letters.
  // An unknown long option leaves optopt at 0, so the whole word is quoted below.
  if (optopt != 0 && optopt < RED) {
    return std::string("unrecognised option '-") + static_cast<char>(optopt) +
           "'";
  }
  return std::string("unrecognised option '") + argument + "'";
}

// Takes an option of the value and its level; false, with the refusal,
// when its value is wrong.
bool take_value_option(int found, CommandLine& line) {
  ColourRange& range = line.rule.level.value.range;
  switch (found) {
    case RED:
      // --red and --level fill the same fields, so which of them was used has to be noted here for
      // values_agree.
      line.given.red = true;
      return take_level("--red", optarg, line);
    case LEVEL:
      line.given.level = true;
      return take_level("--level", optarg, line);
    case CHANNEL:
      return take_channel(optarg, line);
    case HUE:
      // The limit of 360 is also what lets take_span accept a range that wraps.
      return take_span("--hue", optarg, 360, range.hue, line);
    case SATURATION:
      return take_span("--saturation", optarg, 255, range.saturation, line);
    // Only BRIGHTNESS can arrive here, as take_option sends nothing but what is_value_option
    // lists.
    default:
      return take_span("--brightness", optarg, MOST_LEVEL, range.brightness,
                       line);
  }
}

// Takes an option of what the run writes and where; false, with the
// refusal, when its value is wrong.
bool take_output_option(int found, CommandLine& line) {
  switch (found) {
    case TABLE:
      return take_table(optarg, line);
    case SUMMARY:
      return take_summary(optarg, line);
    case RESULTS:
      return take_results(optarg, line);
    case OUTPUT:
      // An empty output stands for the working folder, so an empty value has to be refused, not
      // stored.
      if (*optarg == '\0') {
        line.refusal = wrong_value("--output", OUTPUT_TAKES, optarg);
        return false;
      }
      line.output = optarg;
      return true;
    case RESULTS_BY_NAME:
      line.results_by_name = true;
      return true;
    case JOIN:
      line.join = true;
      return true;
    // Left for OVERLAY alone, the one option in is_output_option without a case of its own.
    default:
      line.rule.overlay = true;
      return true;
  }
}

// Has to list the options take_output_option handles. One added here without a case there would
// turn on the overlay; one with a case there but missing here would be refused as unrecognised.
bool is_output_option(int found) {
  return found == TABLE || found == SUMMARY || found == RESULTS ||
         found == OUTPUT || found == RESULTS_BY_NAME || found == JOIN ||
         found == OVERLAY;
}

// The same holds for take_value_option, where an option without a case would be read as a
// brightness range.
bool is_value_option(int found) {
  return found == RED || found == LEVEL || found == CHANNEL || found == HUE ||
         found == SATURATION || found == BRIGHTNESS;
}

// Takes one option getopt_long found; false, with the refusal, when its
// value is wrong.
bool take_option(int found, int argc, char** argv, CommandLine& line,
                 bool& help, bool& version) {
  // The two groups come first; the switch below then needs cases only for the options outside
  // them.
  if (is_value_option(found)) return take_value_option(found, line);
  if (is_output_option(found)) return take_output_option(found, line);
  switch (found) {
    case DARK:
      line.rule.level.dark = true;
      return true;
    case MIN_AREA_OPTION:
      return take_min_area(optarg, line);
    case MAX_AREA_OPTION:
      return take_max_area(optarg, line);
    case EXCLUDE_EDGES:
      line.rule.rules.exclude_edges = true;
      return true;
    case FILL_HOLES:
      line.rule.rules.fill_holes = true;
      return true;
    case SPLIT:
      line.rule.rules.split = true;
      return true;
    // NO_LIMIT and LIMIT write one field, so the last given holds. With neither it stays empty,
    // and parse_command_line decides by whether pictures were named.
    case NO_LIMIT:
      line.limit = false;
      return true;
    case LIMIT:
      line.limit = true;
      return true;
    case KEEP_GOING:
      line.keep_going = true;
      return true;
    case 'h':
    case HELP:
      help = true;
      return true;
    case VERSION:
      version = true;
      return true;
    // getopt_long's ':' and '?' end here.
    default:
      line.refusal = why_not_taken(found, argc, argv);
      return false;
  }
}

}  // namespace

CommandLine parse_command_line(int argc, char** argv) {
  CommandLine line;
  bool help = false;
  bool version = false;
  opterr = 0;  // the refusal is said in the program's own words
  optind = 0;  // from the start, whatever was read before
  for (int found;
       (found = getopt_long(argc, argv, ":h", OPTIONS, nullptr)) != -1;) {
    // A wrong option is refused even when --help comes before it, because nothing is answered
    // until the loop is done.
    if (!take_option(found, argc, argv, line, help, version)) {
      line.request = Request::refused;
      return line;
    }
  }
  // getopt_long moves words that are not options behind the others, in their own order, so
  // pictures may stand before or between options and still all begin at optind.
  line.pictures.assign(argv + optind, argv + argc);
  // Pictures named are counted whole; the four samples stop at the limit.
  line.rule.rules.no_limit = !line.limit.value_or(line.pictures.empty());
  // Options about counting are not checked against each other for a join, and join_request_of does
  // not pass them on.
  const bool agree = line.join ? parts_agree(line) : options_agree(line);
  // With --help or --version a disagreement between options is ignored and no folder is made.
  // Otherwise output_made runs only after every check has passed.
  if (!help && !version && (!agree || !output_made(line))) {
    line.request = Request::refused;
    return line;
  }
  // Help is set after the join and tested before the version, so it wins over both. With none of
  // the three the request stays as CommandLine begins.
  if (line.join) line.request = Request::join;
  if (help) {
    line.request = Request::help;
  } else if (version) {
    line.request = Request::version;
  }
  return line;
}

namespace {

// An answer that did not reach standard output (a full disk, a closed
// pipe) is a failure, said on standard error.
int answered() {
  // The text may still be in the buffer, so a full disk shows only on the flush; ferror also
  // catches a write that failed before it.
  if (std::fflush(stdout) == 0 && std::ferror(stdout) == 0) return 0;
  // Saved at once, since fprintf may change errno before it is printed.
  const int error = errno;
  std::fprintf(stderr, "objcount: standard output: %s\n", std::strerror(error));
  return 1;
}

}  // namespace

// Meant for a line that parse_command_line accepted: the table and summary have their folder by
// then, and only `output` is still brought to the form with a slash at its end.
RunRequest run_request_of(const CommandLine& command_line) {
  RunRequest request;
  request.rule = command_line.rule;
  request.table = command_line.table;
  request.summary = command_line.summary;
  request.pictures = command_line.pictures;
  request.keep_going = command_line.keep_going;
  request.results = command_line.results;
  request.results_by_name = command_line.results_by_name;
  request.output = output_folder(command_line);
  return request;
}

// The table and summary stay bare names, to be found in each part; the output folder travels
// beside them.
JoinRequest join_request_of(const CommandLine& command_line) {
  JoinRequest request;
  request.parts = command_line.pictures;
  request.output = output_folder(command_line);
  request.table = command_line.table;
  request.summary = command_line.summary;
  return request;
}

// The 0 for a run or a join means nothing was printed and the work is still to be done. An
// answered --help gives 0 too, so a caller has to look at `request` to tell them apart.
int answer_request(const CommandLine& command_line) {
  switch (command_line.request) {
    case Request::run:
    case Request::join:
      return 0;
    case Request::help:
      std::fputs(USAGE, stdout);
      return answered();
    case Request::version:
      // The two literals are joined when compiled, so OBJCOUNT_VERSION has to be defined as a
      // quoted string.
      std::puts("objcount " OBJCOUNT_VERSION);
      return answered();
    case Request::refused:
      break;
  }
  // Refusals go to standard error, which leaves standard output to the answers that were asked
  // for.
  std::fprintf(stderr, "objcount: %s (see objcount --help)\n",
               command_line.refusal.c_str());
  return STATUS_USAGE_ERROR;
}

}  // namespace objcount
