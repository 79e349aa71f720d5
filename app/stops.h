#pragma once
// The run's stops: the one line a stop prints on standard output, each
// built here and nowhere else, and, for a stop whose line does not name
// the sample, a line for standard error that does, with the cause.

#include <cstdint>
#include <exception>
#include <string>

#include <opencv2/core.hpp>

#include "analysis/levels/level_rule.h"

namespace objcount {

struct Stop {
  std::string line;
  std::string cause;  // empty: nothing on standard error
  // What to do instead, on standard error after the line; empty: none.
  std::string advice;
};

// A report that could not be opened, and the system's error number.
Stop report_not_opened(const char* file_name, int error);
// A report or a result picture that could not be written whole, and the
// system's error number.
Stop unwritten(const char* file_name, int error);
Stop sample_not_found(const char* Image_name, const std::string& why);
// A picture whose channels are of neither 8 nor 16 bits, as `Orig_image`
// holds it.
Stop not_8bit(const char* Image_name, const cv::Mat& Orig_image);
// A level, or a brightness range's high end, beyond the picture's values.
Stop beyond_depth(const char* Image_name, const LevelRule& rule,
                  const cv::Mat& Orig_image);
// A grey picture, where a stain's amount needs three components.
Stop no_colours(const char* Image_name, const char* stain);
Stop label_limit(const char* Image_name, std::int64_t min_area);
// A failure inside the image library while working on a sample, or memory
// that ran out.
Stop sample_failure(const char* Image_name, const std::string& reason);
// What a caught failure says, in a few words: "out of memory", the
// library's own message, or the exception's.
std::string failure_reason(const std::exception_ptr& failure);

// Another run holds the folder's lock.
Stop folder_in_use();
// The folder could not be opened to be locked, and the system's error
// number.
Stop folder_not_lockable(int error);

// The first sample missing from a folder that holds none of them: other
// pictures are named.
void advise_naming_pictures(Stop& stop);

// The cause on standard error, then the line on standard output, then the
// advice on standard error.
void print_stop(const Stop& stop);

}  // namespace objcount
