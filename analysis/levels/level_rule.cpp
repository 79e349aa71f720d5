/*
 * Turns a level rule into the level in force for one picture, and a method into its command-line
 * name and back. The name is spelled once, in level_method_name, and level_method_named compares
 * against that, so the two agree.
 */
#include "analysis/levels/level_rule.h"

#include <cstring>

#include "analysis/levels/otsu_level.h"

namespace objcount {

std::optional<LevelMethod> level_method_named(const char* name) {
  if (std::strcmp(name, level_method_name(LevelMethod::otsu)) == 0) {
    return LevelMethod::otsu;
  }
  return std::nullopt;
}

const char* level_method_name(LevelMethod method) {
  return method == LevelMethod::otsu ? "auto" : "";
}

const char* level_method_title(LevelMethod method) {
  return method == LevelMethod::otsu ? "Otsu's method" : "the level given";
}

std::optional<int> level_beyond(const LevelRule& rule, int most) {
  const std::optional<ValueSpan>& brightness = rule.value.range.brightness;
  if (is_range(rule.value)) {
    // A range replaces the level, so only its high end is checked: with `most` 255, a high of 300
    // is returned and 255 fits.
    if (brightness && brightness->high > most) return brightness->high;
    return std::nullopt;
  }
  if (rule.method == LevelMethod::given && rule.level > most) {
    return rule.level;
  }
  return std::nullopt;
}

ObjectLevel level_for(const LevelRule& rule, const ValueHistogram& histogram) {
  ObjectLevel level;
  switch (rule.method) {
    case LevelMethod::otsu:
      level = otsu_level(histogram, rule.dark);
      break;
    case LevelMethod::given:
      level.level = rule.level;
      level.dark = rule.dark;
      break;
  }
  // Set after the switch, because otsu_level's result replaces the whole ObjectLevel.
  level.value = rule.value;
  return level;
}

}  // namespace objcount
