/*
 * Turns the ways a run can stop into a Stop of finished texts, and prints it. The builders only
 * assemble strings, from a file name and an error number or from the picture's own type, so
 * nothing reaches a stream until print_stop is given the result. failure_reason puts a caught
 * exception into words that sample_failure can take as its reason, and advise_naming_pictures adds
 * to a Stop already built.
 */
#include "app/stops.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include <opencv2/core.hpp>

namespace objcount {

namespace {

// "FILE: the system's words for the error".
std::string file_and_cause(const char* file_name, int error) {
  return std::string(file_name) + ": " + std::strerror(error);
}

}  // namespace

Stop report_not_opened(const char* file_name, int error) {
  return {"file open error!!", file_and_cause(file_name, error), {}};
}

Stop unwritten(const char* file_name, int error) {
  return {std::string(file_name) + ": cannot be written",
          file_and_cause(file_name, error),
          {}};
}

Stop sample_not_found(const char* Image_name, const std::string& why) {
  return {"not found image!", std::string(Image_name) + ": " + why, {}};
}

Stop not_8bit(const char* Image_name, const cv::Mat& Orig_image) {
  // elemSize1 is the bytes of one channel, however many channels there are: a CV_32F picture gives
  // 8 * 4 = 32, told as "32 bits of floating point a channel".
  const auto bits = static_cast<int>(8 * Orig_image.elemSize1());
  const char* kind =
      Orig_image.depth() == CV_32F || Orig_image.depth() == CV_64F
          ? " of floating point"
          : "";
  return {std::string(Image_name) + ": not an 8- or 16-bit image",
          std::string(Image_name) + ": " + std::to_string(bits) + " bits" +
              kind +
              " a channel; only pictures of 8 or 16 bits a channel are "
              "counted",
          {}};
}

Stop beyond_depth(const char* Image_name, const LevelRule& rule,
                  const cv::Mat& Orig_image) {
  const int most = most_value_of(Orig_image);
  const std::string what = is_range(rule.value) ? "brightness" : "level";
  // Falls back on the largest value when level_beyond returns none, so the text always has a
  // number. With 300 returned for an 8-bit picture and no range, the line ends "level 300 is
  // beyond an 8-bit picture's values".
  const std::string beyond =
      std::to_string(level_beyond(rule, most).value_or(most));
  const std::string bits = most == 255 ? "an 8-bit" : "a 16-bit";
  return {std::string(Image_name) + ": " + what + " " + beyond + " is beyond " +
              bits + " picture's values",
          std::string(Image_name) + ": " + bits +
              " picture's values go from 0 to " + std::to_string(most) +
              ", so " + what + " " + beyond +
              " tells nothing of it; each picture is counted in its own "
              "units, 0 to 255 for 8 bits a channel, 0 to 65535 for 16",
          {}};
}

Stop no_colours(const char* Image_name, const char* stain) {
  return {std::string(Image_name) + ": a grey picture, with no " + stain +
              " to measure",
          std::string(Image_name) +
              ": a grey picture has no colours to tell a stain by; --channel " +
              stain + " counts colour pictures",
          {}};
}

Stop label_limit(const char* Image_name, std::int64_t min_area) {
  return {"limit",
          std::string(Image_name) + ": more than 254 regions of over " +
              std::to_string(min_area) + " pixels (--no-limit counts them all)",
          {}};
}

Stop sample_failure(const char* Image_name, const std::string& reason) {
  // The library's reason may run over several lines; the stop line is one.
  std::string line = std::string(Image_name) + ": " + reason;
  for (char& c : line) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  // Line ends that closed the reason are spaces by now and are cut off: "a.bmp: bad\n" becomes
  // "a.bmp: bad". The colon put in above guarantees a character that is not a space.
  line.erase(line.find_last_not_of(' ') + 1);
  return {line, {}, {}};
}

Stop folder_in_use() {
  return {"another run is using this folder",
          "another run is using this folder; try again once it has ended",
          {}};
}

Stop folder_not_lockable(int error) {
  return {"this folder cannot be locked against another run",
          file_and_cause(".", error) +
              ": a run locks its folder, which needs leave to read it",
          {}};
}

// Rethrows to learn the type, so `failure` must hold an exception. The two special cases stand
// before std::exception, their base, which would otherwise catch them first; err is the library's
// bare message, where what() adds the place it came from.
std::string failure_reason(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::bad_alloc&) {
    return "out of memory";
  } catch (const cv::Exception& error) {
    return error.err;
  } catch (const std::exception& error) {
    return error.what();
  } catch (...) {
    return "an unknown failure";
  }
}

void advise_naming_pictures(Stop& stop) {
  stop.advice =
      "without PICTUREs, objcount counts Sample0.bmp ... Sample3.bmp of this "
      "folder; to count other pictures, name them, as in objcount "
      "photos/*.jpg";
}

void print_stop(const Stop& stop) {
  if (!stop.cause.empty()) {
    // Standard output may be buffered where standard error is not: earlier output is pushed out
    // first, so that the two read in order on one terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "objcount: %s\n", stop.cause.c_str());
  }
  std::printf("%s\n", stop.line.c_str());
  if (!stop.advice.empty()) {
    // The stop's line must be out before the advice that follows it.
    std::fflush(stdout);
    std::fprintf(stderr, "objcount: %s\n", stop.advice.c_str());
  }
}

}  // namespace objcount
