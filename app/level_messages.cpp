/*
 * Writes the messages on standard error about a picture's level. One reports the level a method
 * found; the other looks for a region over half the picture and builds a command line that may
 * separate the objects. That advice depends on how the level was set: a colour range, Otsu's
 * method or a fixed level. The options it suggests repeat the run's other region rules, so that
 * only the level changes.
 */
#include "app/level_messages.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "analysis/common/image_conventions.h"

namespace objcount {

namespace {

// What the run was asked for, as the hint repeats it: the rule, and the
// option that sets its limit where the run's pictures do not imply it.
struct Asked {
  // Borrowed, so the rule has to outlive this.
  const ObjectRule& rule;
  const char* limit_option;
};

// The options that would count with Otsu's method, for objects lighter or
// darker than their background, the other rules kept as they are.
std::string otsu_options(const Asked& asked, bool dark, Channel channel) {
  // Each later option brings its own leading space, so any of them can be left out: a smallest
  // area of 20 and a largest of 500 add " --min-area 20 --max-area 500".
  std::string options = dark ? "--dark " : "";
  if (channel == Channel::red) {
    options += "--red ";
  } else {
    options += std::string("--channel ") + channel_name(channel) + " --level ";
  }
  options += level_method_name(LevelMethod::otsu);
  if (asked.rule.min_area != MIN_AREA) {
    options += " --min-area " + std::to_string(asked.rule.min_area);
  }
  const RegionRules& rules = asked.rule.rules;
  if (rules.max_area) {
    options += " --max-area " + std::to_string(*rules.max_area);
  }
  if (rules.exclude_edges) options += " --exclude-edges";
  if (rules.fill_holes) options += " --fill-holes";
  if (rules.split) options += " --split";
  options += asked.limit_option;
  return options;
}

// Where red took the background: the channel that may hold the objects.
std::string other_channel(const Asked& asked, const SampleResult& result) {
  // Empty where no channel qualifies, and otherwise starting with "; ", so way_out can append it
  // without a test.
  if (!result.separating_channel) return "";
  const ChannelLevel& other = *result.separating_channel;
  return std::string("; under ") + channel_name(other.channel) +
         ", Otsu's level " + std::to_string(other.level) +
         " leaves no region over half the picture: try objcount " +
         otsu_options(asked, asked.rule.level.dark, other.channel);
}

// What would separate a picture whose background was taken for an object.
std::string way_out(const Asked& asked, const SampleResult& result) {
  const bool dark = asked.rule.level.dark;
  const char* other_part = dark ? "lighter" : "darker";
  const Channel channel = asked.rule.level.value.channel;
  const char* name = channel_name(channel);
  // Tested before the method, since a range is to be narrowed rather than replaced by Otsu's
  // level.
  if (is_range(asked.rule.level.value)) {
    return "the colour range holds the background too: narrow it";
  }
  // Otsu's method has already been used on this side, so the other side of the level is suggested:
  // !dark.
  if (asked.rule.level.method == LevelMethod::otsu) {
    return std::string("where the objects are the ") + other_part +
           " part, try objcount " + otsu_options(asked, !dark, channel) +
           other_channel(asked, result);
  }
  if (!result.otsu_level) {
    return std::string("its ") + name +
           " is one value all over, so no level separates it" +
           other_channel(asked, result);
  }
  // A fixed level gives no sign of which side the objects are on, so both are offered, the side
  // asked for first.
  return std::string("Otsu's method separates this picture at ") + name + " " +
         std::to_string(*result.otsu_level) + ": try objcount " +
         otsu_options(asked, dark, channel) + " (" +
         otsu_options(asked, !dark, channel) + " where the objects are the " +
         other_part + " part)" + other_channel(asked, result);
}

}  // namespace

void hint_at_background_counted(const ObjectRule& rule,
                                const PreparedSample& sample,
                                bool pictures_named) {
  const SampleResult& result = sample.result;
  // Without regions max_element would return the end, which must not be dereferenced.
  if (result.region_count == 0) return;
  const auto first = result.Area.begin() + FIRST_LABEL;
  const auto largest_at = std::max_element(first, result.Area.end());
  const std::int64_t largest_area = *largest_at;
  // The index in Area is the region's label, so it is counted from the beginning and not from
  // FIRST_LABEL.
  const auto largest = static_cast<int>(largest_at - result.Area.begin());
  // Regions share no pixels, so at most one can cover over half, and testing the largest is
  // enough.
  if (!covers_over_half(largest_area, sample.ws->Orig_image)) return;
  // 64 bits because the percentage multiplies first: 30,000,000 pixels times 100 is 3,000,000,000,
  // more than a 32-bit int holds.
  const auto pixels = static_cast<std::int64_t>(sample.ws->Orig_image.total());
  // Named pictures are counted without a limit unless asked otherwise,
  // the four samples with one.
  const char* limit_option = "";
  // Named pictures under a limit need " --limit", the four samples without one " --no-limit"; in
  // the other two cases the default already agrees.
  if (rule.rules.no_limit != pictures_named) {
    limit_option = rule.rules.no_limit ? " --no-limit" : " --limit";
  }
  const Asked asked{rule, limit_option};
  std::fflush(stdout);
  std::fprintf(stderr,
               "objcount: %s: region %d covers %d %% of the picture, so its "
               "background is taken for an object; %s\n",
               sample.names.Image_name.c_str(), largest,
               static_cast<int>(100 * largest_area / pixels),
               way_out(asked, result).c_str());
}

void tell_level_found(const ObjectRule& rule, const PreparedSample& sample) {
  // A picture that was not loaded, or whose preparation failed, has no found level to report.
  if (!finds_level(rule.level) || sample.loading != Loading::loaded ||
      !sample.failure.empty()) {
    return;
  }
  const ObjectLevel& level = sample.result.level;
  const char* method = level_method_title(rule.level.method);
  std::fflush(stdout);
  const char* name = channel_name(level.value.channel);
  if (level.nothing) {
    std::fprintf(stderr,
                 "objcount: %s: %s is one value all over; %s has "
                 "nothing to separate, so there are no objects\n",
                 sample.names.Image_name.c_str(), name, method);
    return;
  }
  // With level 108 this reads "108 or more", or "below 108" for dark objects.
  std::fprintf(stderr, "objcount: %s: objects where %s is %s%d%s (%s)\n",
               sample.names.Image_name.c_str(), name,
               level.dark ? "below " : "", level.level,
               level.dark ? "" : " or more", method);
}

}  // namespace objcount
