/*
 * Turns a picture pixel into a description of what lies there, and that description into words and
 * an outline. what_is_at classifies the pixel from the label image first, then from the regions
 * before the rules or, without those, from the picture itself, and returns a Pointed. readout and
 * outline_mask take that Pointed together with the same SampleFacts, since its label and component
 * index into the tables and images there. Nothing is kept between calls: a caller that wants a
 * speck reused hands the last Pointed back. The outline comes as a mask of the client, so one mask
 * can be painted in several images.
 */
#include "display/windows/pointing.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <unordered_set>

#include <opencv2/imgproc.hpp>

#include "analysis/common/label_widths.h"

namespace objcount {

namespace {

// A pixel's number counted row by row, unique as long as x is in 0 .. cols - 1: with 1000 columns,
// (5, 2) gives 2005. The product is taken in 64 bits so that a large picture does not overflow an
// int.
std::int64_t index_of(cv::Point pixel, int cols) {
  return std::int64_t{pixel.y} * cols + pixel.x;
}

// Channels lie interleaved, so x is multiplied by their number: in three channels, column 4 starts
// 12 values into the row. Neither the bounds nor the depth is checked here; callers pass a pixel
// inside the picture and choose by is_wide.
const std::uint8_t* pixel_of(const cv::Mat& Orig_image, cv::Point pixel) {
  return Orig_image.ptr<std::uint8_t>(pixel.y) +
         std::ptrdiff_t{pixel.x} * Orig_image.channels();
}

// A 16-bit picture's pixel, as stored.
const std::uint16_t* wide_pixel_of(const cv::Mat& Orig_image, cv::Point pixel) {
  return Orig_image.ptr<std::uint16_t>(pixel.y) +
         std::ptrdiff_t{pixel.x} * Orig_image.channels();
}

bool is_wide(const cv::Mat& Orig_image) { return Orig_image.depth() == CV_16U; }

int value_at(const SampleFacts& facts, cv::Point pixel) {
  const int channels = facts.Orig_image.channels();
  if (is_wide(facts.Orig_image)) {
    return value_at(wide_pixel_of(facts.Orig_image, pixel), channels,
                    facts.level.value);
  }
  return value_at(pixel_of(facts.Orig_image, pixel), channels,
                  facts.level.value);
}

// Under a colour range the pixel's channels are tested together against the range; otherwise the
// one value of the level's channel is compared with the level. Both speck_from and what_is_at ask
// here, so a seed and its neighbours are judged alike.
bool is_object(const SampleFacts& facts, cv::Point pixel) {
  if (is_range(facts.level.value)) {
    const int channels = facts.Orig_image.channels();
    const ColourRange& range = facts.level.value.range;
    return is_wide(facts.Orig_image)
               ? in_range_at(wide_pixel_of(facts.Orig_image, pixel), channels,
                             range)
               : in_range_at(pixel_of(facts.Orig_image, pixel), channels,
                             range);
  }
  return is_object_value(value_at(facts, pixel), facts.level);
}

// "red 23", or under a colour range the pixel's hue, saturation and
// brightness.
std::string value_words(const SampleFacts& facts, const Pointed& pointed) {
  char words[96];
  if (!is_range(facts.level.value)) {
    std::snprintf(words, sizeof words, "%s %d",
                  channel_name(facts.level.value.channel), pointed.value);
    return words;
  }
  // Under a range pointed.value is not used: the colour is read again from the picture, so
  // pointed.pixel has to be set and inside it.
  const int channels = facts.Orig_image.channels();
  const Hsv hsv =
      is_wide(facts.Orig_image)
          ? hsv_at(wide_pixel_of(facts.Orig_image, pointed.pixel), channels)
          : hsv_at(pixel_of(facts.Orig_image, pointed.pixel), channels);
  // Stays "none" for a pixel that has no hue.
  char hue[24] = "none";
  if (hsv.hue) {
    // Rounded down first, because %.0f alone rounds to nearest and would show a hue of 359.7 as
    // 360.
    std::snprintf(hue, sizeof hue, "%.0f\u00b0", std::floor(*hsv.hue));
  }
  std::snprintf(words, sizeof words, "hue %s, saturation %.0f, brightness %d",
                hue, std::floor(hsv.saturation), hsv.brightness);
  return words;
}

// The object pixels 4-connected to `seed`, which the labelling erased: at
// most min_area of them, or the fill stops one past.
std::vector<cv::Point> speck_from(const SampleFacts& facts, cv::Point seed) {
  const cv::Mat& Orig_image = facts.Orig_image;
  const cv::Rect picture(0, 0, Orig_image.cols, Orig_image.rows);
  std::vector<cv::Point> pixels{seed};
  std::unordered_set<std::int64_t> known{index_of(seed, Orig_image.cols)};
  const auto limit = static_cast<std::size_t>(facts.min_area);
  // The list is both the result and the queue: pixels before `next` have had their neighbours
  // looked at, the rest wait. The size is tested before each pixel is expanded, not at each push,
  // so the last expansion can add a few pixels beyond the limit. With a limit of 0 the seed is
  // returned alone.
  for (std::size_t next = 0; next < pixels.size() && pixels.size() <= limit;
       ++next) {
    // A copy, not a reference: push_back below may move the list's storage.
    const cv::Point p = pixels[next];
    for (const cv::Point step : {cv::Point(1, 0), cv::Point(-1, 0),
                                 cv::Point(0, 1), cv::Point(0, -1)}) {
      const cv::Point q = p + step;
      // The order matters: is_object reads the picture without a bounds check, so contains comes
      // first. The insertion comes last and is true only the first time, which keeps a pixel
      // reached from two sides from being listed twice.
      if (picture.contains(q) && is_object(facts, q) &&
          known.insert(index_of(q, Orig_image.cols)).second) {
        pixels.push_back(q);
      }
    }
  }
  return pixels;
}

// Needs at least one pixel, which speck_from gives with its seed. The mask is relative to the
// box's corner: pixels (10, 5), (11, 5) and (11, 6) give a 2 by 2 box at (10, 5) with mask rows 1
// 1 and 0 1.
void note_speck(Pointed& pointed, const std::vector<cv::Point>& pixels) {
  pointed.area = static_cast<std::int64_t>(pixels.size());
  pointed.speck_box = cv::boundingRect(pixels);
  pointed.speck_mask = cv::Mat::zeros(pointed.speck_box.size(), CV_8UC1);
  for (const cv::Point& p : pixels) {
    pointed.speck_mask.at<std::uint8_t>(p - pointed.speck_box.tl()) = 1;
  }
}

template <typename Label>
void row_holds(const cv::Mat& labels, int label, const std::vector<int>& cols,
               int row, std::vector<std::uint8_t>& in) {
  const Label* values = labels.ptr<Label>(row);
  const auto wanted = static_cast<Label>(label);
  for (std::size_t x = 0; x < cols.size(); ++x) {
    // The test for -1, a column off the picture, guards the read of the label row. The result is
    // exactly 0 or 1, which the bit arithmetic in outline_mask relies on.
    in[x] = cols[x] >= 0 && values[cols[x]] == wanted;
  }
}

// Whether the pixels of one row of `labels` (8, 16 or 32 bits) under the
// client columns hold `label`.
void row_holds_label(const cv::Mat& labels, int label,
                     const std::vector<int>& cols, int row,
                     std::vector<std::uint8_t>& in) {
  // Only the type of `width` is used, to pick the row_holds that matches the label image's depth;
  // the width is settled once per row, not at each pixel.
  for_label_width(labels.depth(), [&](auto width) {
    row_holds<decltype(width)>(labels, label, cols, row, in);
  });
}

int label_at(const cv::Mat& labels, cv::Point pixel) {
  return for_label_width(labels.depth(), [&](auto width) {
    return static_cast<int>(labels.ptr<decltype(width)>(pixel.y)[pixel.x]);
  });
}

// Whether the picture pixels under one row of the client belong to what
// is pointed at, for the client columns -1 .. client width: `in[x + 1]`.
void row_belongs(const SampleFacts& facts, const Pointed& pointed,
                 const std::vector<int>& cols, int row,
                 std::vector<std::uint8_t>& in) {
  // Cleared first because outline_mask reuses its row buffers: a row off the picture, or above or
  // below the speck's box, returns early and must not keep an earlier row's values.
  std::fill(in.begin(), in.end(), 0);
  if (row < 0) return;
  if (pointed.kind == PointedKind::region) {
    row_holds_label(facts.FinalLabel_image, pointed.label, cols, row, in);
    return;
  }
  if (pointed.kind == PointedKind::left_out) {
    row_holds_label(facts.Components_image, pointed.component, cols, row, in);
    return;
  }
  // A speck has no label in any image, so its own mask is read, with row and column shifted by the
  // corner of its box.
  const cv::Rect& box = pointed.speck_box;
  if (row < box.y || row >= box.y + box.height) return;
  const std::uint8_t* mask = pointed.speck_mask.ptr<std::uint8_t>(row - box.y);
  for (std::size_t x = 0; x < cols.size(); ++x) {
    const int col = cols[x] - box.x;
    in[x] = cols[x] >= 0 && col >= 0 && col < box.width && mask[col] != 0;
  }
}

// The picture column (or row) under each client column from -1 to
// `client`, -1 off the picture: the view maps each axis on its own.
std::vector<int> picture_lines(const ZoomView& view, const ZoomFrame& frame,
                               int client, bool columns) {
  std::vector<int> lines;
  // Two more than the client, for the lines just outside it on either side. Client line c is at
  // index c + 1: a client of 3 gives five entries, for -1 to 3.
  lines.reserve(static_cast<std::size_t>(client) + 2);
  const int size = columns ? frame.picture.width : frame.picture.height;
  for (int c = -1; c <= client; ++c) {
    // Taken at the middle of the client pixel, hence the half. The other coordinate can be 0 since
    // it has no effect on this axis.
    const cv::Point2d centre =
        columns ? cv::Point2d(c + 0.5, 0) : cv::Point2d(0, c + 0.5);
    const cv::Point2d at = picture_point(view, frame, centre);
    // floor, not a plain cast: a cast would turn -0.4 into 0 and count a place off the picture as
    // its first line.
    const int line = static_cast<int>(std::floor(columns ? at.x : at.y));
    lines.push_back(line >= 0 && line < size ? line : -1);
  }
  return lines;
}

// Why a value is background at this level.
std::string why_background(const ObjectLevel& level) {
  // The range is asked about first, as a range has no single level to quote. Of the two formats
  // below, the dark one says "or more" because there the objects lie below the level and the
  // background at it or above.
  if (is_range(level.value)) return "outside the range";
  if (level.nothing) {
    return std::string("one ") + channel_name(level.value.channel) +
           " all over: nothing to separate";
  }
  char why[48];
  std::snprintf(why, sizeof why, level.dark ? "%d or more" : "below %d",
                level.level);
  return why;
}

// Under region rules, a pixel of no counted region: a region the rules
// left out, or background.
void tell_left_out(const SampleFacts& facts, cv::Point pixel,
                   Pointed& pointed) {
  const int component = label_at(facts.Components_image, pixel);
  // Tested before the number is used as an index, since a split line is a marker in the image and
  // not a region with a verdict.
  if (component == SPLIT_LINE) {
    pointed.kind = PointedKind::split_line;
    pointed.value = value_at(facts, pixel);
    return;
  }
  if (component > 0 &&
      static_cast<std::size_t>(component) < facts.verdicts.size()) {
    const RuleVerdict& verdict =
        facts.verdicts[static_cast<std::size_t>(component)];
    pointed.kind = PointedKind::left_out;
    pointed.component = component;
    pointed.verdict = verdict.verdict;
    pointed.area = verdict.area;
    return;
  }
  pointed.kind = PointedKind::background;
  pointed.value = value_at(facts, pixel);
}

// The picture's name, its count and the zoom, under a readout off the
// regions.
std::string picture_line(const SampleFacts& facts, double zoom) {
  char text[320];
  // snprintf cuts the text to the buffer and ends it properly, so a very long name costs the end
  // of the line, not memory beyond it. The zoom is rounded to a whole percentage: 0.666 reads "67
  // %".
  std::snprintf(text, sizeof text, "%s \u00b7 %d region%s \u00b7 %d %%",
                facts.Image_name.c_str(), facts.region_count,
                facts.region_count == 1 ? "" : "s",
                static_cast<int>(std::lround(zoom * 100)));
  return text;
}

// Why a region of `area` pixels was left out, as the readout says it.
std::string why_left_out(const SampleFacts& facts, Verdict verdict,
                         std::int64_t area) {
  char text[128];
  const auto pixels = static_cast<long long>(area);
  switch (verdict) {
    case Verdict::too_large:
      std::snprintf(text, sizeof text, "not counted: %lld px (over %lld)",
                    pixels, static_cast<long long>(facts.max_area.value_or(0)));
      break;
    case Verdict::cut_by_border:
      std::snprintf(text, sizeof text,
                    "not counted: %lld px, cut by the border", pixels);
      break;
    // Verdict::too_small ends up here, and so do the specks, which have no verdict of their own:
    // readout passes too_small for them.
    default:
      std::snprintf(text, sizeof text, "not counted: %lld px (%lld or fewer)",
                    pixels, static_cast<long long>(facts.min_area));
      break;
  }
  return text;
}

}  // namespace

Pointed what_is_at(const SampleFacts& facts, cv::Point pixel) {
  Pointed pointed;
  if (!cv::Rect(0, 0, facts.Orig_image.cols, facts.Orig_image.rows)
           .contains(pixel)) {
    return pointed;
  }
  pointed.pixel = pixel;
  const int label = label_at(facts.FinalLabel_image, pixel);
  // Anything outside this range falls through to the tests below, which also keeps the label
  // within Area here and Gravity in readout.
  if (label >= FIRST_LABEL && label <= facts.region_count) {
    pointed.kind = PointedKind::region;
    pointed.label = label;
    pointed.area = facts.Area[static_cast<std::size_t>(label)];
  } else if (!facts.Components_image.empty()) {
    // With region rules in force the components decide and the picture is not searched for specks,
    // so a region left out for its size is reported as left_out, with its verdict, not as a speck.
    tell_left_out(facts, pixel, pointed);
  } else if (is_object(facts, pixel)) {
    pointed.kind = PointedKind::speck;
    note_speck(pointed, speck_from(facts, pixel));
  } else {
    pointed.kind = PointedKind::background;
    pointed.value = value_at(facts, pixel);
  }
  return pointed;
}

Pointed what_is_at(const SampleFacts& facts, cv::Point pixel,
                   const Pointed& before) {
  // May lie outside the mask; it is used only after the box is known to contain the pixel. A
  // `before` that is no speck, or a pixel in the box but off the speck, gets the full lookup.
  const cv::Point in_box = pixel - before.speck_box.tl();
  if (before.kind != PointedKind::speck || !before.speck_box.contains(pixel) ||
      before.speck_mask.at<std::uint8_t>(in_box) == 0) {
    return what_is_at(facts, pixel);
  }
  // Copying a cv::Mat shares its pixels, so the speck's mask is passed on without being filled or
  // copied again. `before` must come from the same facts, as nothing here checks that.
  Pointed pointed = before;
  pointed.pixel = pixel;
  return pointed;
}

bool has_outline(const Pointed& pointed) {
  return pointed.kind == PointedKind::region ||
         pointed.kind == PointedKind::speck ||
         pointed.kind == PointedKind::left_out;
}

bool same_thing(const Pointed& a, const Pointed& b) {
  if (a.kind != b.kind) return false;
  if (a.kind == PointedKind::region) return a.label == b.label;
  if (a.kind == PointedKind::left_out) return a.component == b.component;
  if (a.kind == PointedKind::speck) {
    // Equal boxes mean masks of equal size, which the comparison of the two matrices requires; the
    // && keeps it from running otherwise.
    return a.speck_box == b.speck_box &&
           cv::countNonZero(a.speck_mask != b.speck_mask) == 0;
  }
  // Two background pixels count as the same even when their values differ: this answers for the
  // outline, while the words have to be asked for separately.
  return true;
}

std::string readout(const SampleFacts& facts, const Pointed& pointed,
                    double zoom) {
  // Starts empty so that `nothing` yields an empty string, which the caller takes as the sign to
  // hide the tooltip.
  char text[512] = "";
  switch (pointed.kind) {
    case PointedKind::nothing:
      break;
    case PointedKind::region: {
      const cv::Point centre =
          facts.Gravity[static_cast<std::size_t>(pointed.label)];
      std::snprintf(text, sizeof text, "%d \u00b7 %lld px \u00b7 centre %d, %d",
                    pointed.label, static_cast<long long>(pointed.area),
                    centre.x, centre.y);
      break;
    }
    case PointedKind::speck:
      return why_left_out(facts, Verdict::too_small, pointed.area);
    case PointedKind::left_out:
      return why_left_out(facts, pointed.verdict, pointed.area);
    case PointedKind::split_line:
      std::snprintf(text, sizeof text,
                    "split line between touching objects: %s\n%s",
                    value_words(facts, pointed).c_str(),
                    picture_line(facts, zoom).c_str());
      break;
    case PointedKind::background:
      std::snprintf(text, sizeof text, "background: %s (%s)\n%s",
                    value_words(facts, pointed).c_str(),
                    why_background(facts.level).c_str(),
                    picture_line(facts, zoom).c_str());
      break;
  }
  return text;
}

cv::Mat outline_mask(const ZoomView& view, const ZoomFrame& frame,
                     const SampleFacts& facts, const Pointed& pointed) {
  cv::Mat mask = cv::Mat::zeros(frame.client, CV_8UC1);
  if (!has_outline(pointed)) return mask;
  const std::vector<int> cols =
      picture_lines(view, frame, frame.client.width, true);
  const std::vector<int> rows =
      picture_lines(view, frame, frame.client.height, false);
  // Three rows of 0 and 1 slide down the client, each with one entry more than the client at both
  // ends. Those outer entries let a region that runs on past the client's edge go without a line
  // there, while one that ends at the picture's edge gets one.
  std::vector<std::uint8_t> above(cols.size()), here(cols.size()),
      below(cols.size());
  row_belongs(facts, pointed, cols, rows[0], above);
  row_belongs(facts, pointed, cols, rows[1], here);
  for (int y = 0; y < frame.client.height; ++y) {
    row_belongs(facts, pointed, cols, rows[static_cast<std::size_t>(y) + 2],
                below);
    std::uint8_t* out = mask.ptr<std::uint8_t>(y);
    for (std::size_t x = 1; x + 1 < cols.size(); ++x) {
      // Set when the pixel belongs and at least one of its four neighbours does not. Inside a
      // region the neighbours give 1, 1 ^ 1 is 0 and nothing is drawn; with one neighbour off it
      // they give 0, 0 ^ 1 is 1 and the pixel is on the line.
      out[x - 1] =
          here[x] & static_cast<std::uint8_t>(
                        (here[x - 1] & here[x + 1] & above[x] & below[x]) ^ 1);
    }
    // The rows move up by one: `above` takes the current row and `here` the next. `below` is left
    // with the oldest, which row_belongs overwrites on the next pass.
    above.swap(here);
    here.swap(below);
  }
  return mask;
}

void paint_outline(cv::Mat& shown, const cv::Mat& mask,
                   const Pointed& pointed) {
  // The mask must have the size of `shown`. It must not be an empty matrix, which setTo treats as
  // no mask and so paints the whole image; outline_mask returns zeros of the client's size when
  // there is no outline.
  shown.setTo(
      pointed.kind == PointedKind::region ? REGION_OUTLINE : SPECK_OUTLINE,
      mask);
}

void draw_outline(cv::Mat& shown, const ZoomView& view, const ZoomFrame& frame,
                  const SampleFacts& facts, const Pointed& pointed) {
  paint_outline(shown, outline_mask(view, frame, facts, pointed), pointed);
}

}  // namespace objcount
