#pragma once
// Where the level falls for each picture: the rule a run is given, one
// value that names its method.
//
//   level_method_named   the method a name on the command line stands for
//   level_method_name    that name again, for the hints that repeat it
//   level_method_title   what the messages call the method
//   finds_level          whether the method finds a level in each picture,
//                        from the histogram of its values
//   level_for            the level in force for one picture
//
// A new method is a name here, a title, and its case in level_for.

#include <optional>

#include "analysis/levels/binarise.h"

namespace objcount {

enum class LevelMethod {
  given,  // the level of the command line, for every picture
  otsu,   // Otsu's method, for each picture
};

struct LevelRule {
  LevelMethod method = LevelMethod::given;
  int level = RED_THRESHOLD;  // under `given`
  // Objects are the darker part, whatever the method.
  bool dark = false;
  // What the level is applied to: red unless asked otherwise. A colour
  // range takes the place of the level.
  PixelValue value;
};

// Nothing for a name that is no method's (a number is a level given).
std::optional<LevelMethod> level_method_named(const char* name);
const char* level_method_name(LevelMethod method);
const char* level_method_title(LevelMethod method);

inline bool finds_level(const LevelRule& rule) {
  return rule.method != LevelMethod::given;
}

// The level given, or a brightness range's high end, where it is beyond
// `most`, the largest value a picture's channels hold; nothing where the
// rule fits the picture.
std::optional<int> level_beyond(const LevelRule& rule, int most);

// The level of a picture whose values are counted in `histogram`; where
// the rule gives the level, the histogram is not looked at.
ObjectLevel level_for(const LevelRule& rule,
                      const ValueHistogram& histogram = {});

}  // namespace objcount
