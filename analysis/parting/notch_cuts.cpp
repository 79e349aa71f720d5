#include "analysis/parting/notch_cuts.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numeric>

#include <opencv2/imgproc.hpp>

#include "analysis/common/flood.h"
#include "analysis/common/region_box.h"

namespace objcount {

namespace {

// A notch is this deep at least: a digital outline of a convex object
// strays less than a pixel from its hull.
constexpr double DEEP = 1.0;
// A cut is at most this many times as long as its notches are deep
// between them.
constexpr double SHORT = 8.0;

// A concave point of an outline: where it lies farthest inside the
// outline's convex hull between two corners of the hull, and how far.
struct Notch {
  cv::Point at;
  int index;  // in the outline
  double depth;
  bool at_cut;  // where a cut meets the outline
};

double distance_to_line(cv::Point p, cv::Point a, cv::Point b) {
  const cv::Point2d ab = b - a;
  const double length = std::hypot(ab.x, ab.y);
  if (length == 0) return std::hypot(p.x - a.x, p.y - a.y);
  return std::abs(ab.x * (p.y - a.y) - ab.y * (p.x - a.x)) / length;
}

// True where a pixel is a cut's or next to one: the corner where a cut
// meets the outline is no notch of the object's own.
bool beside_cut(const cv::Mat& cuts, cv::Point p) {
  for (int y = p.y - 1; y <= p.y + 1; ++y) {
    const std::uint8_t* row = cuts.ptr<std::uint8_t>(y);
    if (row[p.x - 1] != 0 || row[p.x] != 0 || row[p.x + 1] != 0) return true;
  }
  return false;
}

std::vector<Notch> notches_of(const std::vector<cv::Point>& outline,
                              const cv::Mat& cuts) {
  std::vector<int> corners;
  cv::convexHull(outline, corners, false, false);
  std::sort(corners.begin(), corners.end());
  std::vector<Notch> notches;
  const auto n = static_cast<int>(outline.size());
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const int from = corners[k];
    const int to = k + 1 < corners.size() ? corners[k + 1] : corners[0] + n;
    const cv::Point a = outline[static_cast<std::size_t>(from)];
    const cv::Point b = outline[static_cast<std::size_t>(to % n)];
    Notch deepest{a, from, 0, false};
    for (int i = from + 1; i < to; ++i) {
      const cv::Point p = outline[static_cast<std::size_t>(i % n)];
      const double depth = distance_to_line(p, a, b);
      if (depth > deepest.depth) deepest = {p, i % n, depth, false};
    }
    if (deepest.depth >= DEEP) {
      deepest.at_cut = beside_cut(cuts, deepest.at);
      notches.push_back(deepest);
    }
  }
  return notches;
}

bool runs_inside(const cv::Mat& piece, cv::Point a, cv::Point b) {
  cv::LineIterator line(piece, a, b, 8);
  for (int i = 0; i < line.count; ++i, ++line) {
    if (**line == 0) return false;
  }
  return true;
}

struct Cut {
  cv::Point a;
  cv::Point b;
  int from;  // a's and b's places in the outline, from < to
  int to;
  double score;  // its length over the notches' depths
};

// The cuts between two notches that run inside the piece and are short
// for the notches' depths, shortest first.
std::vector<Cut> cuts_between(const cv::Mat& piece,
                              const std::vector<Notch>& notches) {
  std::vector<Cut> found;
  for (std::size_t i = 0; i < notches.size(); ++i) {
    for (std::size_t j = i + 1; j < notches.size(); ++j) {
      if (notches[i].at_cut && notches[j].at_cut) continue;
      const cv::Point2d ab = notches[j].at - notches[i].at;
      const double score =
          std::hypot(ab.x, ab.y) / (notches[i].depth + notches[j].depth);
      if (score < SHORT && runs_inside(piece, notches[i].at, notches[j].at)) {
        const Notch& a = notches[i];
        const Notch& b = notches[j];
        found.push_back({a.at, b.at, std::min(a.index, b.index),
                         std::max(a.index, b.index), score});
      }
    }
  }
  std::stable_sort(found.begin(), found.end(), [](const Cut& x, const Cut& y) {
    return x.score < y.score;
  });
  return found;
}

// Each side of a cut holds at least this share of the square on the
// cut: a disc as wide as the cut holds 0.79 of it, the wedge a cut leaves
// between two others far less.
constexpr double ROOM = 0.3;
// The cuts tried at a piece's notches, shortest first, before it is left
// whole: a ragged outline has many notches, and a cut costs a pass over
// the piece.
constexpr std::size_t TRIES = 3;
// Each side of a cut holds a disc at least this share of the cut's width,
// and no side is a strip of more than STRIP times its largest disc's area:
// the bar of a dumbbell stays with its discs.
constexpr double WIDE = 0.5;
constexpr double STRIP = 4.0;

// A piece's 4-connected parts: each pixel's part (0: background), in
// memory of the scratch's, and each part's row of the library's
// statistics (CC_STAT_*), the background's row left empty.
struct Parts {
  cv::Mat labels;
  std::vector<int> stats;
  int count = 0;  // background included
  const int* of(int k) const {
    return &stats[static_cast<std::size_t>(k) * cv::CC_STAT_MAX];
  }
};

// Part `label`'s pixels from (x, y) on, 4-connected, labelled, and its
// area and box in `s`.
void flood_part(const cv::Mat& piece, cv::Mat& labels, cv::Point start,
                int label, int* s, std::vector<cv::Point>& queue) {
  // The piece is framed by background: an object pixel's neighbours are
  // all inside it.
  static const cv::Point FOUR_STEPS[4] = {{0, -1}, {-1, 0}, {1, 0}, {0, 1}};
  labels.at<int>(start) = label;
  flood_from(start, FOUR_STEPS, queue,
             [&](cv::Point, cv::Point to, std::size_t) {
               int& part = labels.ptr<int>(to.y)[to.x];
               if (piece.ptr<std::uint8_t>(to.y)[to.x] == 0 || part != 0) {
                 return Flooding::passes;
               }
               part = label;
               return Flooding::joins;
             });
  RegionBox box;
  for (const cv::Point p : queue) add_run(box, p.y, p.x, p.x + 1);
  write_stats(box, s);
}

// A small piece's 4-connected parts, numbered from 1 in the scan order of
// their first pixels as the library numbers them, with their areas and
// boxes (the background's row left empty). A flood of each costs a
// fraction of the library's labelling on so few pixels.
Parts parts_of(const cv::Mat& piece, std::vector<int>& labels,
               std::vector<cv::Point>& queue) {
  Parts parts;
  labels.assign(piece.total(), 0);
  parts.labels = cv::Mat(piece.size(), CV_32S, labels.data());
  std::vector<int>& stats = parts.stats;
  stats.assign(cv::CC_STAT_MAX, 0);
  for (int y = 0; y < piece.rows; ++y) {
    const std::uint8_t* row = piece.ptr<std::uint8_t>(y);
    const int* labelled = parts.labels.ptr<int>(y);
    for (int x = 0; x < piece.cols; ++x) {
      if (row[x] == 0 || labelled[x] != 0) continue;
      const int label = static_cast<int>(stats.size()) / cv::CC_STAT_MAX;
      stats.resize(stats.size() + cv::CC_STAT_MAX);
      flood_part(piece, parts.labels, {x, y}, label,
                 &stats[stats.size() - cv::CC_STAT_MAX], queue);
    }
  }
  parts.count = static_cast<int>(stats.size()) / cv::CC_STAT_MAX;
  return parts;
}

int cut_at_notches(cv::Mat& piece, cv::Mat& cuts, int budget, bool one_part,
                   NotchScratch& scratch);

// The scratch's memory for depth `budget` of cutting.
template <typename T>
std::vector<T>& at_depth(std::vector<std::vector<T>>& kept, int budget) {
  if (kept.size() <= static_cast<std::size_t>(budget)) {
    kept.resize(static_cast<std::size_t>(budget) + 1);
  }
  return kept[static_cast<std::size_t>(budget)];
}

// Part k of `parts` parted at its notches alone, `budget` cuts deep, its
// cuts drawn into `piece` and `cuts`; how many pieces it became.
int part_one(cv::Mat& piece, cv::Mat& cuts, const Parts& parts, int k,
             int budget, NotchScratch& scratch) {
  const int* s = parts.of(k);
  const cv::Rect box(s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP],
                     s[cv::CC_STAT_WIDTH], s[cv::CC_STAT_HEIGHT]);
  const cv::Size framed_box(box.width + 2, box.height + 2);
  if (framed_box.area() > LARGEST_NOTCHED) return 1;
  std::vector<std::uint8_t>& memory = at_depth(scratch.part_at_depth, budget);
  memory.assign(static_cast<std::size_t>(framed_box.area()), 0);
  cv::Mat part(framed_box, CV_8UC1, memory.data());
  cv::Mat inside = part(cv::Rect(1, 1, box.width, box.height));
  cv::compare(parts.labels(box), cv::Scalar(k), inside, cv::CMP_EQ);
  cv::Mat part_cuts =
      cuts(cv::Rect(box.x - 1, box.y - 1, framed_box.width, framed_box.height));
  const int pieces = cut_at_notches(part, part_cuts, budget, true, scratch);
  if (pieces < 2) return pieces;
  // The part's pixels its cuts took.
  for (int y = 0; y < box.height; ++y) {
    const int* label = parts.labels.ptr<int>(box.y + y) + box.x;
    const std::uint8_t* kept = inside.ptr<std::uint8_t>(y);
    std::uint8_t* out = piece.ptr<std::uint8_t>(box.y + y) + box.x;
    for (int x = 0; x < box.width; ++x) {
      if (label[x] == k && kept[x] == 0) out[x] = 0;
    }
  }
  return pieces;
}

// Each part parted at its notches in turn, its cuts drawn into `piece`.
int part_each(cv::Mat& piece, cv::Mat& cuts, const Parts& parts, int budget,
              NotchScratch& scratch) {
  int pieces = 0;
  for (int k = 1; k < parts.count; ++k) {
    pieces += part_one(piece, cuts, parts, k, budget, scratch);
  }
  return pieces;
}

int smallest_part(const Parts& parts) {
  int smallest = INT32_MAX;
  for (int k = 1; k < parts.count; ++k) {
    smallest = std::min(smallest, parts.of(k)[cv::CC_STAT_AREA]);
  }
  return smallest;
}

// Whether each part holds a disc at least half as wide as the cut, and no
// part is a strip: more than STRIP times the area of its largest disc.
bool parts_are_round(const cv::Mat& piece, const Parts& parts, double cut,
                     DistanceScratch& scratch) {
  const cv::Mat distance = piece_distances(piece, scratch);
  float widest[8] = {};  // a cut parts a piece in few parts
  std::vector<float> more;
  float* of_part = widest;
  if (parts.count > 8) {
    more.assign(static_cast<std::size_t>(parts.count), 0.0F);
    of_part = more.data();
  }
  // Each run of one part's pixels along a row kept in a register, not
  // stored back pixel by pixel.
  for (int y = 0; y < piece.rows; ++y) {
    const int* label = parts.labels.ptr<int>(y);
    const float* d = distance.ptr<float>(y + 1) + 1;
    int part = 0;
    float widest_here = of_part[0];
    for (int x = 0; x < piece.cols; ++x) {
      if (label[x] != part) {
        of_part[part] = widest_here;
        part = label[x];
        widest_here = of_part[part];
      }
      widest_here = std::max(widest_here, d[x]);
    }
    of_part[part] = widest_here;
  }
  for (int k = 1; k < parts.count; ++k) {
    const double radius = of_part[k];
    const int area = parts.of(k)[cv::CC_STAT_AREA];
    if (radius < WIDE * cut / 2 || area > STRIP * CV_PI * radius * radius) {
      return false;
    }
  }
  return true;
}

// The cut drawn into `piece` as background, what it covered kept in
// `under`; and put back. The pixels are the ones cv::line draws.
void draw_cut(cv::Mat& piece, const Cut& cut,
              std::vector<std::uint8_t>& under) {
  cv::LineIterator line(piece, cut.a, cut.b, 8, true);
  under.resize(static_cast<std::size_t>(line.count));
  for (int i = 0; i < line.count; ++i, ++line) {
    std::uint8_t& pixel = piece.at<std::uint8_t>(line.pos());
    under[static_cast<std::size_t>(i)] = pixel;
    pixel = 0;
  }
}

void undo_cut(cv::Mat& piece, const Cut& cut,
              const std::vector<std::uint8_t>& under) {
  cv::LineIterator line(piece, cut.a, cut.b, 8, true);
  for (int i = 0; i < line.count; ++i, ++line) {
    piece.at<std::uint8_t>(line.pos()) = under[static_cast<std::size_t>(i)];
  }
}

// Twice the area the outline's polygon sweeps from its first point to
// each point (entry k: to point k; the last entry: round to the first
// again), by the shoelace formula.
std::vector<std::int64_t> swept_areas(const std::vector<cv::Point>& outline) {
  std::vector<std::int64_t> swept(outline.size() + 1, 0);
  for (std::size_t k = 0; k < outline.size(); ++k) {
    const cv::Point p = outline[k];
    const cv::Point q = outline[(k + 1) % outline.size()];
    swept[k + 1] = swept[k] + std::int64_t{p.x} * q.y - std::int64_t{q.x} * p.y;
  }
  return swept;
}

// The most pixels the smaller side of a cut can keep: each side is the
// polygon of its stretch of outline closed by the cut, whose pixels Pick's
// theorem counts from its area and its boundary's points, and the drawn
// cut strays by under a pixel from the straight one along its length.
double most_on_smaller_side(const std::vector<cv::Point>& outline,
                            const std::vector<std::int64_t>& swept,
                            const Cut& cut) {
  const std::int64_t closing =
      std::int64_t{cut.b.x} * cut.a.y - std::int64_t{cut.a.x} * cut.b.y;
  const cv::Point ab = cut.b - cut.a;
  const int along = std::max(std::abs(ab.x), std::abs(ab.y));
  const int on_cut = std::gcd(std::abs(ab.x), std::abs(ab.y)) - 1;
  const auto n = static_cast<std::int64_t>(outline.size());
  const auto most = [&](std::int64_t twice_area, std::int64_t points) {
    return static_cast<double>(std::llabs(twice_area)) / 2 +
           static_cast<double>(points + on_cut) / 2 + 1 + along + 1;
  };
  const std::int64_t first = swept[static_cast<std::size_t>(cut.to)] -
                             swept[static_cast<std::size_t>(cut.from)];
  const std::int64_t whole = swept.back();
  const std::int64_t points = cut.to - cut.from + 1;
  return std::min(most(first + closing, points),
                  most(whole - first - closing, n - points + 2));
}

// The first of the shortest cuts at the piece's notches that stands, left
// drawn into `piece` with its parts in `parts`; false where none does,
// with the piece as it was.
bool first_standing_cut(cv::Mat& piece, const cv::Mat& cuts, int budget,
                        bool one_part, NotchScratch& scratch, Cut& chosen,
                        Parts& parts) {
  std::vector<cv::Point>& outline = scratch.outline;
  if (!first_part_outline(piece, outline) || outline.size() < 8) return false;
  // Whether it is the piece's only outline costs a pass over the piece,
  // asked once a cut is worth a try.
  bool checked = one_part;
  const std::vector<Notch> notches = notches_of(outline, cuts);
  std::vector<Cut> cuts_found = cuts_between(piece, notches);
  if (cuts_found.size() > TRIES) cuts_found.resize(TRIES);
  const std::vector<std::int64_t> swept = swept_areas(outline);
  for (const Cut& cut : cuts_found) {
    const cv::Point2d ab = cut.b - cut.a;
    const double length = std::hypot(ab.x, ab.y) + 1;
    // Where a side is too small for any part of it to stand, the cut
    // needs no pass over the piece.
    if (most_on_smaller_side(outline, swept, cut) < ROOM * length * length) {
      continue;
    }
    if (!checked && !one_outer_outline(piece, scratch.outline_check)) {
      return false;
    }
    checked = true;
    draw_cut(piece, cut, scratch.under_cut);
    parts = parts_of(piece, at_depth(scratch.parts_at_depth, budget),
                     scratch.queue);
    if (parts.count < 3 || smallest_part(parts) < ROOM * length * length ||
        !parts_are_round(piece, parts, length, scratch.distances)) {
      undo_cut(piece, cut, scratch.under_cut);
      continue;
    }
    chosen = cut;
    return true;
  }
  return false;
}

// The piece cut between facing notches where its outline shows two round
// outlines meeting, and each part again, `budget` cuts deep; how many
// pieces it became. A cut stands where each side holds a disc at least
// half as wide as the cut (WIDE) and is no strip. `one_part`: the piece is
// known to be one 4-connected part.
int cut_at_notches(cv::Mat& piece, cv::Mat& cuts, int budget, bool one_part,
                   NotchScratch& scratch) {
  if (budget <= 0 || static_cast<int>(piece.total()) > LARGEST_NOTCHED)
    return 1;
  Cut cut{};
  Parts parts;
  if (!first_standing_cut(piece, cuts, budget, one_part, scratch, cut, parts)) {
    return 1;
  }
  cv::line(cuts, cut.a, cut.b, cv::Scalar(255), 1, cv::LINE_8);
  return part_each(piece, cuts, parts, budget - 1, scratch);
}

}  // namespace

int part_at_notches(cv::Mat& piece, cv::Mat& cuts, int budget,
                    NotchScratch& scratch) {
  return cut_at_notches(piece, cuts, budget, false, scratch);
}

}  // namespace objcount
