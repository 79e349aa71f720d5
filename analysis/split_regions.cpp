#include "analysis/split_regions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <mutex>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "analysis/abandoning.h"
#include "analysis/image_conventions.h"
#include "analysis/parallel_pieces.h"

namespace objcount {

namespace {

// How far a maximum of the distance must rise above the saddle where its
// basin meets a higher one to count as an object of its own: less is the
// ripple of a digital outline.
constexpr float STANDS_OUT = 0.7F;

constexpr int NOT_REACHED = 0;
constexpr int LINE = -1;

// The distance is taken in steps of 1/16 pixel where the pixels are put in
// order, finer than any rise that counts.
constexpr float STEPS_A_PIXEL = 16.0F;

int step_of(float distance) {
  return static_cast<int>(distance * STEPS_A_PIXEL);
}

// The pixels of a region, as offsets in its mask, and the distance from
// each to the background.
struct RegionMap {
  int cols = 0;
  std::vector<float> distance;  // every pixel of the mask, 0 outside
  std::vector<int> pixels;      // the region's, highest distance first
  int top_step = 0;             // the step of the highest distance
};

// The region's pixels sorted by falling distance step, in scan order
// within a step: a counting sort.
void sort_by_distance(RegionMap& map) {
  const std::vector<float>& d = map.distance;
  std::vector<int> first(static_cast<std::size_t>(map.top_step) + 2, 0);
  for (std::size_t p = 0; p < d.size(); ++p) {
    if (d[p] > 0)
      ++first[static_cast<std::size_t>(map.top_step - step_of(d[p]))];
  }
  int at = 0;
  for (int& start : first) {
    const int count = start;
    start = at;
    at += count;
  }
  map.pixels.assign(static_cast<std::size_t>(at), 0);
  for (std::size_t p = 0; p < d.size(); ++p) {
    if (d[p] <= 0) continue;
    int& next = first[static_cast<std::size_t>(map.top_step - step_of(d[p]))];
    map.pixels[static_cast<std::size_t>(next++)] = static_cast<int>(p);
  }
}

// Each pixel's squared distance to the nearest background pixel in its
// column, for the region's pixels; the mask's frame is background.
void column_distances(const cv::Mat& region, std::vector<float>& squared) {
  const int rows = region.rows;
  const int cols = region.cols;
  std::vector<int> up(static_cast<std::size_t>(cols), 0);
  for (int y = 0; y < rows; ++y) {
    const std::uint8_t* in = region.ptr<std::uint8_t>(y);
    for (int x = 0; x < cols; ++x) {
      int& run = up[static_cast<std::size_t>(x)];
      run = in[x] != 0 ? run + 1 : 0;
      squared[static_cast<std::size_t>(y) * static_cast<std::size_t>(cols) +
              static_cast<std::size_t>(x)] = static_cast<float>(run);
    }
  }
  std::fill(up.begin(), up.end(), 0);
  for (int y = rows - 1; y >= 0; --y) {
    for (int x = 0; x < cols; ++x) {
      const std::size_t at =
          static_cast<std::size_t>(y) * static_cast<std::size_t>(cols) +
          static_cast<std::size_t>(x);
      int& run = up[static_cast<std::size_t>(x)];
      run = squared[at] != 0 ? run + 1 : 0;
      const float nearest = std::min(squared[at], static_cast<float>(run));
      squared[at] = nearest * nearest;
    }
  }
}

// One row's squared distances in place, from its column distances: the
// lower envelope of the parabolas over the row (Felzenszwalb and
// Huttenlocher's exact transform).
void row_distances(float* row, int cols, std::vector<int>& at,
                   std::vector<float>& from, std::vector<float>& column) {
  column.assign(row, row + cols);
  int k = 0;
  at[0] = 0;
  from[0] = -1e30F;
  from[1] = 1e30F;
  for (int q = 1; q < cols; ++q) {
    float meet = 0;
    for (;;) {
      const int p = at[static_cast<std::size_t>(k)];
      meet =
          ((column[static_cast<std::size_t>(q)] + static_cast<float>(q * q)) -
           (column[static_cast<std::size_t>(p)] + static_cast<float>(p * p))) /
          static_cast<float>(2 * (q - p));
      if (meet > from[static_cast<std::size_t>(k)]) break;
      --k;
    }
    ++k;
    at[static_cast<std::size_t>(k)] = q;
    from[static_cast<std::size_t>(k)] = meet;
    from[static_cast<std::size_t>(k) + 1] = 1e30F;
  }
  k = 0;
  for (int q = 0; q < cols; ++q) {
    while (from[static_cast<std::size_t>(k) + 1] < static_cast<float>(q)) ++k;
    const int p = at[static_cast<std::size_t>(k)];
    row[q] = static_cast<float>((q - p) * (q - p)) +
             column[static_cast<std::size_t>(p)];
  }
}

// The exact Euclidean distance from each pixel of the region to the
// nearest background pixel, 0 on the background.
std::vector<float> distances_of(const cv::Mat& region) {
  const int cols = region.cols;
  std::vector<float> distance(region.total(), 0.0F);
  column_distances(region, distance);
  std::vector<int> at(static_cast<std::size_t>(cols) + 1);
  std::vector<float> from(static_cast<std::size_t>(cols) + 2);
  std::vector<float> column;
  for (int y = 0; y < region.rows; ++y) {
    float* row = distance.data() + static_cast<std::ptrdiff_t>(y) * cols;
    row_distances(row, cols, at, from, column);
    for (int x = 0; x < cols; ++x) row[x] = std::sqrt(row[x]);
  }
  return distance;
}

RegionMap map_of(const cv::Mat& region) {
  RegionMap map;
  map.cols = region.cols;
  map.distance = distances_of(region);
  const float highest =
      *std::max_element(map.distance.begin(), map.distance.end());
  map.top_step = step_of(highest);
  sort_by_distance(map);
  return map;
}

int root_of(std::vector<int>& parent, int p) {
  while (parent[static_cast<std::size_t>(p)] != p) {
    const auto at = static_cast<std::size_t>(p);
    parent[at] = parent[static_cast<std::size_t>(parent[at])];
    p = parent[at];
  }
  return p;
}

// The maxima that stand out: the pixels taken highest first, each joins
// its 8-neighbours taken before it; where two sets of them meet, the one
// of the lower peak ends, and its peak is an object's where it stood out
// by STANDS_OUT or more. The highest peak always is.
std::vector<int> seeds_of(const RegionMap& map) {
  const std::vector<float>& d = map.distance;
  std::vector<int> parent(d.size(), -1);
  std::vector<int> peak(d.size(), -1);
  std::vector<int> seeds;
  const int c = map.cols;
  const int around[8] = {-c - 1, -c, -c + 1, -1, 1, c - 1, c, c + 1};
  for (const int p : map.pixels) {
    const auto at = static_cast<std::size_t>(p);
    parent[at] = p;
    peak[at] = p;
    for (const int step : around) {
      const int q = p + step;
      if (parent[static_cast<std::size_t>(q)] < 0) continue;
      int higher = root_of(parent, p);
      int lower = root_of(parent, q);
      if (higher == lower) continue;
      const int high_peak = peak[static_cast<std::size_t>(higher)];
      int lower_peak = peak[static_cast<std::size_t>(lower)];
      const float high = d[static_cast<std::size_t>(high_peak)];
      const float low = d[static_cast<std::size_t>(lower_peak)];
      if (low > high || (low == high && lower_peak < high_peak)) {
        std::swap(higher, lower);
        lower_peak = high_peak;
      }
      if (d[static_cast<std::size_t>(lower_peak)] - d[at] >= STANDS_OUT) {
        seeds.push_back(lower_peak);
      }
      parent[static_cast<std::size_t>(lower)] = higher;
    }
  }
  if (!map.pixels.empty()) {
    seeds.push_back(
        peak[static_cast<std::size_t>(root_of(parent, map.pixels.front()))]);
  }
  return seeds;
}

// The label a pixel takes from its 4-neighbours labelled before it: theirs
// where they all agree, else LINE.
int label_from(const std::vector<int>& label, int p, int cols) {
  int found = NOT_REACHED;
  for (const int q : {p - cols, p - 1, p + 1, p + cols}) {
    const int l = label[static_cast<std::size_t>(q)];
    if (l <= NOT_REACHED) continue;
    if (found != NOT_REACHED && found != l) return LINE;
    found = l;
  }
  return found == NOT_REACHED ? LINE : found;
}

// The pixels waiting to be flooded, by distance step, first come first
// served within a step.
struct Waiting {
  std::vector<std::vector<int>> at_step;
  std::vector<std::size_t> taken;
  int step;
};

// The region flooded from its seeds by falling distance: a pixel reached
// from a higher one waits at the step it was reached from, where that is
// lower than its own. A pixel whose labelled 4-neighbours disagree is
// line, so no two pieces touch.
std::vector<int> flood_from(const RegionMap& map,
                            const std::vector<int>& seeds) {
  const std::vector<float>& d = map.distance;
  std::vector<int> label(d.size(), NOT_REACHED);
  std::vector<std::uint8_t> queued(d.size(), 0);
  Waiting waiting{
      std::vector<std::vector<int>>(static_cast<std::size_t>(map.top_step) + 1),
      std::vector<std::size_t>(static_cast<std::size_t>(map.top_step) + 1, 0),
      map.top_step};
  for (std::size_t k = 0; k < seeds.size(); ++k) {
    const auto at = static_cast<std::size_t>(seeds[k]);
    label[at] = static_cast<int>(k) + 1;
    queued[at] = 1;
    waiting.at_step[static_cast<std::size_t>(step_of(d[at]))].push_back(
        seeds[k]);
  }
  const int c = map.cols;
  while (waiting.step >= 0) {
    const auto step = static_cast<std::size_t>(waiting.step);
    std::vector<int>& here = waiting.at_step[step];
    if (waiting.taken[step] == here.size()) {
      --waiting.step;
      continue;
    }
    const int p = here[waiting.taken[step]++];
    const auto at = static_cast<std::size_t>(p);
    if (label[at] == NOT_REACHED) label[at] = label_from(label, p, c);
    for (const int q : {p - c, p - 1, p + 1, p + c}) {
      const auto next = static_cast<std::size_t>(q);
      if (queued[next] != 0 || d[next] <= 0) continue;
      queued[next] = 1;
      const int wait_at = std::min(step_of(d[next]), waiting.step);
      waiting.at_step[static_cast<std::size_t>(wait_at)].push_back(q);
    }
  }
  return label;
}

// The floods' meeting lines drawn into the region as background.
int part_by_distance(cv::Mat& region) {
  const RegionMap map = map_of(region);
  const std::vector<int> seeds = seeds_of(map);
  if (seeds.size() < 2) return 1;
  const std::vector<int> label = flood_from(map, seeds);
  auto* pixel = region.ptr<std::uint8_t>();
  for (const int p : map.pixels) {
    if (label[static_cast<std::size_t>(p)] <= NOT_REACHED) pixel[p] = 0;
  }
  return static_cast<int>(seeds.size());
}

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
    Notch deepest{a, 0, false};
    for (int i = from + 1; i < to; ++i) {
      const cv::Point p = outline[static_cast<std::size_t>(i % n)];
      const double depth = distance_to_line(p, a, b);
      if (depth > deepest.depth) deepest = {p, depth, false};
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
        found.push_back({notches[i].at, notches[j].at, score});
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
// Pieces of more pixels than this are parted by the distance alone: the
// notches serve small discs half inside larger ones, and on a large
// ragged region they would cost a pass over it for each cut.
constexpr int LARGEST_NOTCHED = 1 << 16;

int part_at_notches(cv::Mat& piece, cv::Mat cuts, int budget);

struct Parts {
  cv::Mat labels;
  cv::Mat stats;
  int count = 0;  // background included
};

Parts parts_of(const cv::Mat& piece) {
  Parts parts;
  cv::Mat centres;
  parts.count = cv::connectedComponentsWithStats(
      piece, parts.labels, parts.stats, centres, 4, CV_32S);
  return parts;
}

// Each part parted at its notches in turn, its cuts drawn into `piece`.
int part_each(cv::Mat& piece, cv::Mat& cuts, const Parts& parts, int budget) {
  int pieces = 0;
  for (int k = 1; k < parts.count; ++k) {
    const int* s = parts.stats.ptr<int>(k);
    const cv::Rect box(s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP],
                       s[cv::CC_STAT_WIDTH], s[cv::CC_STAT_HEIGHT]);
    cv::Mat part(box.height + 2, box.width + 2, CV_8UC1, cv::Scalar(0));
    cv::Mat inside = part(cv::Rect(1, 1, box.width, box.height));
    cv::compare(parts.labels(box), cv::Scalar(k), inside, cv::CMP_EQ);
    const cv::Mat before = inside.clone();
    pieces += part_at_notches(
        part,
        cuts(cv::Rect(box.x - 1, box.y - 1, box.width + 2, box.height + 2)),
        budget);
    const cv::Mat cut = before & ~inside;
    piece(box).setTo(0, cut);
  }
  return pieces;
}

int smallest_part(const Parts& parts) {
  int smallest = INT32_MAX;
  for (int k = 1; k < parts.count; ++k) {
    smallest = std::min(smallest, parts.stats.ptr<int>(k)[cv::CC_STAT_AREA]);
  }
  return smallest;
}

// Whether each part holds a disc at least half as wide as the cut, and no
// part is a strip: more than STRIP times the area of its largest disc.
bool parts_are_round(const cv::Mat& piece, const Parts& parts, double cut) {
  const std::vector<float> distance = distances_of(piece);
  std::vector<float> widest(static_cast<std::size_t>(parts.count), 0.0F);
  const int* label = parts.labels.ptr<int>();
  for (std::size_t p = 0; p < distance.size(); ++p) {
    float& part = widest[static_cast<std::size_t>(label[p])];
    part = std::max(part, distance[p]);
  }
  for (int k = 1; k < parts.count; ++k) {
    const double radius = widest[static_cast<std::size_t>(k)];
    const int area = parts.stats.ptr<int>(k)[cv::CC_STAT_AREA];
    if (radius < WIDE * cut / 2 || area > STRIP * CV_PI * radius * radius) {
      return false;
    }
  }
  return true;
}

// A piece cut between facing notches where its outline shows two round
// outlines meeting, and each part again, `budget` cuts at most. A cut
// stands where each side holds more than a disc as wide as the cut.
int part_at_notches(cv::Mat& piece, cv::Mat cuts, int budget) {
  if (budget <= 0 || static_cast<int>(piece.total()) > LARGEST_NOTCHED)
    return 1;
  std::vector<std::vector<cv::Point>> outlines;
  cv::findContours(piece, outlines, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
  if (outlines.size() != 1 || outlines[0].size() < 8) return 1;
  const std::vector<Notch> notches = notches_of(outlines[0], cuts);
  std::vector<Cut> cuts_found = cuts_between(piece, notches);
  if (cuts_found.size() > TRIES) cuts_found.resize(TRIES);
  for (const Cut& cut : cuts_found) {
    const cv::Mat whole = piece.clone();
    cv::line(piece, cut.a, cut.b, cv::Scalar(0), 1, cv::LINE_8);
    const Parts parts = parts_of(piece);
    const cv::Point2d ab = cut.b - cut.a;
    const double length = std::hypot(ab.x, ab.y) + 1;
    if (parts.count < 3 || smallest_part(parts) < ROOM * length * length ||
        !parts_are_round(piece, parts, length)) {
      whole.copyTo(piece);
      continue;
    }
    cv::line(cuts, cut.a, cut.b, cv::Scalar(255), 1, cv::LINE_8);
    return part_each(piece, cuts, parts, budget - 1);
  }
  return 1;
}

}  // namespace

int split_region(cv::Mat& region) {
  const cv::Mat whole = region.clone();
  part_by_distance(region);
  cv::Mat cuts = whole & ~region;
  return part_each(region, cuts, parts_of(region), 8);
}

namespace {

struct RegionBox {
  int component;
  cv::Rect box;
  int area;
};

// The regions worth parting, largest first, so that the largest start
// first and the rest fill in around them.
std::vector<RegionBox> regions_of(const cv::Mat& stats, std::int64_t min_area) {
  std::vector<RegionBox> regions;
  for (int c = 1; c < stats.rows; ++c) {
    const int* s = stats.ptr<int>(c);
    if (s[cv::CC_STAT_AREA] <= min_area) continue;
    regions.push_back({c,
                       {s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP],
                        s[cv::CC_STAT_WIDTH], s[cv::CC_STAT_HEIGHT]},
                       s[cv::CC_STAT_AREA]});
  }
  std::stable_sort(
      regions.begin(), regions.end(),
      [](const RegionBox& a, const RegionBox& b) { return a.area > b.area; });
  return regions;
}

// One region parted in a mask of its own, framed by background, and its
// line pixels put back into `mask` as background.
void split_one(const cv::Mat& components, const RegionBox& r, cv::Mat& mask,
               std::vector<cv::Point>& lines) {
  cv::Mat region(r.box.height + 2, r.box.width + 2, CV_8UC1, cv::Scalar(0));
  cv::Mat inside = region(cv::Rect(1, 1, r.box.width, r.box.height));
  cv::compare(components(r.box), cv::Scalar(r.component), inside, cv::CMP_EQ);
  const cv::Mat before = inside.clone();
  if (split_region(region) < 2) return;
  for (int y = 0; y < r.box.height; ++y) {
    const std::uint8_t* was = before.ptr<std::uint8_t>(y);
    const std::uint8_t* now = inside.ptr<std::uint8_t>(y);
    std::uint8_t* out = mask.ptr<std::uint8_t>(r.box.y + y) + r.box.x;
    for (int x = 0; x < r.box.width; ++x) {
      if (was[x] != 0 && now[x] == 0) {
        out[x] = BACKGROUND;
        lines.emplace_back(r.box.x + x, r.box.y + y);
      }
    }
  }
}

}  // namespace

void split_regions(cv::Mat& mask, std::int64_t min_area, int threads,
                   std::vector<cv::Point>* lines) {
  cv::Mat components;
  cv::Mat stats;
  cv::Mat centres;
  cv::connectedComponentsWithStats(mask, components, stats, centres, 4, CV_32S);
  const std::vector<RegionBox> regions = regions_of(stats, min_area);
  std::atomic<std::size_t> next{0};
  std::mutex lines_lock;
  const Abandoning abandoning = abandoning_now();
  for_each_piece(cv::Range(0, threads), threads, [&](int first, int end) {
    std::vector<cv::Point> found;
    for (int piece = first; piece < end; ++piece) {
      for (std::size_t k = next++; k < regions.size(); k = next++) {
        if (abandoning.holds()) return;
        split_one(components, regions[k], mask, found);
      }
    }
    if (lines == nullptr || found.empty()) return;
    const std::lock_guard<std::mutex> hold(lines_lock);
    lines->insert(lines->end(), found.begin(), found.end());
  });
  throw_if_abandoned(abandoning);
}

}  // namespace objcount
