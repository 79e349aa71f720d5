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

// Work over a large region's rows or columns, cut into pieces side by
// side; a small one's on this thread.
template <typename Work>
void side_by_side(int lines, std::size_t pixels, const Work& work) {
  constexpr std::size_t LARGE = std::size_t{1} << 20;
  constexpr int LINES_A_PIECE = 64;
  if (pixels < LARGE) {
    work(0, lines);
    return;
  }
  for_each_piece(cv::Range(0, lines),
                 (lines + LINES_A_PIECE - 1) / LINES_A_PIECE, work);
}

// Each pixel's squared distance to the nearest background pixel in its
// column, for the region's pixels of columns `left` .. `right` - 1; the
// mask's frame is background.
void column_distances(const cv::Mat& region, int left, int right,
                      std::vector<float>& squared) {
  const auto cols = static_cast<std::size_t>(region.cols);
  if (right <= left) return;
  std::vector<int> run(
      static_cast<std::size_t>(right) - static_cast<std::size_t>(left), 0);
  for (int y = 0; y < region.rows; ++y) {
    const std::uint8_t* in = region.ptr<std::uint8_t>(y);
    float* out = squared.data() + static_cast<std::size_t>(y) * cols;
    for (int x = left; x < right; ++x) {
      int& here = run[static_cast<std::size_t>(x - left)];
      here = in[x] != 0 ? here + 1 : 0;
      out[x] = static_cast<float>(here);
    }
  }
  std::fill(run.begin(), run.end(), 0);
  for (int y = region.rows - 1; y >= 0; --y) {
    float* out = squared.data() + static_cast<std::size_t>(y) * cols;
    for (int x = left; x < right; ++x) {
      int& here = run[static_cast<std::size_t>(x - left)];
      here = out[x] != 0 ? here + 1 : 0;
      const float nearest = std::min(out[x], static_cast<float>(here));
      out[x] = nearest * nearest;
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
  side_by_side(cols, distance.size(), [&](int left, int right) {
    column_distances(region, left, right, distance);
  });
  side_by_side(region.rows, distance.size(), [&](int top, int bottom) {
    std::vector<int> at(static_cast<std::size_t>(cols) + 1);
    std::vector<float> from(static_cast<std::size_t>(cols) + 2);
    std::vector<float> column;
    for (int y = top; y < bottom; ++y) {
      float* row = distance.data() + static_cast<std::ptrdiff_t>(y) * cols;
      row_distances(row, cols, at, from, column);
      for (int x = 0; x < cols; ++x) row[x] = std::sqrt(row[x]);
    }
  });
  return distance;
}

// A pixel is higher than another where it lies farther from the
// background, or as far and before it in scan order: so every plateau
// has one highest pixel, and every climb ends.
struct Heights {
  const float* d;
  bool higher(int p, int q) const {
    return d[p] > d[q] || (d[p] == d[q] && p < q);
  }
};

// Each pixel's highest 8-neighbour where it is higher than the pixel, else
// the pixel itself: a maximum.
std::vector<int> climbs_of(const std::vector<float>& distance, const Heights& h,
                           int cols, int rows) {
  std::vector<int> up(distance.size(), -1);
  const int around[8] = {-cols - 1, -cols,    -cols + 1, -1,
                         1,         cols - 1, cols,      cols + 1};
  side_by_side(rows, distance.size(), [&](int top, int bottom) {
    for (int y = std::max(top, 1); y < std::min(bottom, rows - 1); ++y) {
      for (int x = 1; x < cols - 1; ++x) {
        const int p = y * cols + x;
        if (h.d[p] <= 0) continue;
        int best = p;
        for (const int step : around) {
          const int q = p + step;
          if (h.d[q] > 0 && h.higher(q, best)) best = q;
        }
        up[static_cast<std::size_t>(p)] = best;
      }
    }
  });
  return up;
}

// Where a maximum's pixels within STANDS_OUT below it (8-connected) reach
// a higher pixel, the first such pixel found; -1 where none does, and the
// maximum is an object's. `seen` is left clear as it was found.
int higher_nearby(int top, const Heights& h, int cols,
                  std::vector<std::uint8_t>& seen, std::vector<int>& queue) {
  const float floor = h.d[top] - STANDS_OUT;
  const int around[8] = {-cols - 1, -cols,    -cols + 1, -1,
                         1,         cols - 1, cols,      cols + 1};
  queue.assign(1, top);
  seen[static_cast<std::size_t>(top)] = 1;
  int found = -1;
  for (std::size_t k = 0; k < queue.size() && found < 0; ++k) {
    for (const int step : around) {
      const int q = queue[k] + step;
      const auto at = static_cast<std::size_t>(q);
      if (h.d[q] <= floor || seen[at] != 0) continue;
      if (h.higher(q, top)) {
        found = q;
        break;
      }
      seen[at] = 1;
      queue.push_back(q);
    }
  }
  for (const int q : queue) seen[static_cast<std::size_t>(q)] = 0;
  return found;
}

// The objects' maxima numbered 1 .. in `label`, in scan order; every other
// maximum climbs on to the higher pixel its pixels near the top reach,
// which it drains into. Returns how many objects.
int find_objects(const std::vector<float>& distance, std::vector<int>& up,
                 const Heights& h, int cols, std::vector<int>& label) {
  std::vector<std::uint8_t> seen(distance.size(), 0);
  std::vector<int> queue;
  int objects = 0;
  for (std::size_t p = 0; p < distance.size(); ++p) {
    if (distance[p] <= 0 || up[p] != static_cast<int>(p)) continue;
    const int higher = higher_nearby(static_cast<int>(p), h, cols, seen, queue);
    if (higher < 0) {
      label[p] = ++objects;
    } else {
      up[p] = higher;
    }
  }
  return objects;
}

// Every pixel labelled with the object its climb leads to; each pixel of a
// path takes its end's label.
void label_by_climbs(const std::vector<float>& distance,
                     const std::vector<int>& up, std::vector<int>& label) {
  std::vector<int> path;
  for (std::size_t start = 0; start < distance.size(); ++start) {
    if (distance[start] <= 0) continue;
    auto p = static_cast<int>(start);
    path.clear();
    while (label[static_cast<std::size_t>(p)] == NOT_REACHED) {
      path.push_back(p);
      p = up[static_cast<std::size_t>(p)];
    }
    for (const int q : path) {
      label[static_cast<std::size_t>(q)] = label[static_cast<std::size_t>(p)];
    }
  }
}

// Whether pixel p borders, side by side, a basin numbered lower than its
// own.
bool meets_lower_basin(const std::vector<int>& label, int p, int cols) {
  const int own = label[static_cast<std::size_t>(p)];
  if (own == NOT_REACHED) return false;
  for (const int q : {p - cols, p - 1, p + 1, p + cols}) {
    const int other = label[static_cast<std::size_t>(q)];
    if (other != NOT_REACHED && other < own) return true;
  }
  return false;
}

// Where two basins meet side by side, the pixel of the higher-numbered one
// becomes background.
void draw_lines(const std::vector<int>& label, int cols, cv::Mat& region) {
  auto* pixel = region.ptr<std::uint8_t>();
  side_by_side(region.rows, label.size(), [&](int top, int bottom) {
    for (int y = std::max(top, 1); y < std::min(bottom, region.rows - 1); ++y) {
      for (int x = 1; x < cols - 1; ++x) {
        const int p = y * cols + x;
        if (meets_lower_basin(label, p, cols)) pixel[p] = 0;
      }
    }
  });
}

// The region parted by its distance map: each object's basin is the pixels
// whose climbs lead to it, and no two basins touch side by side.
int part_by_distance(cv::Mat& region) {
  const std::vector<float> distance = distances_of(region);
  const Heights h{distance.data()};
  const int cols = region.cols;
  std::vector<int> up = climbs_of(distance, h, cols, region.rows);
  std::vector<int> label(distance.size(), NOT_REACHED);
  const int objects = find_objects(distance, up, h, cols, label);
  if (objects < 2) return 1;
  label_by_climbs(distance, up, label);
  draw_lines(label, cols, region);
  return objects;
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
// Each part is cut again, so many cuts deep at most.
constexpr int CUTS_DEEP = 8;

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
// Part k of `parts` parted at its notches alone, its cuts drawn into
// `piece`; how many pieces it became.
int part_one(cv::Mat& piece, cv::Mat& cuts, const Parts& parts, int k,
             int budget) {
  const int* s = parts.stats.ptr<int>(k);
  const cv::Rect box(s[cv::CC_STAT_LEFT], s[cv::CC_STAT_TOP],
                     s[cv::CC_STAT_WIDTH], s[cv::CC_STAT_HEIGHT]);
  if ((box.width + 2) * (box.height + 2) > LARGEST_NOTCHED) return 1;
  cv::Mat part(box.height + 2, box.width + 2, CV_8UC1, cv::Scalar(0));
  cv::Mat inside = part(cv::Rect(1, 1, box.width, box.height));
  cv::compare(parts.labels(box), cv::Scalar(k), inside, cv::CMP_EQ);
  const cv::Mat before = inside.clone();
  const int pieces = part_at_notches(
      part, cuts(cv::Rect(box.x - 1, box.y - 1, box.width + 2, box.height + 2)),
      budget);
  if (pieces > 1) piece(box).setTo(0, before & ~inside);
  return pieces;
}

// Each part parted at its notches in turn, its cuts drawn into `piece`.
// The many parts of a large region go side by side: each writes only its
// own pixels.
int part_each(cv::Mat& piece, cv::Mat& cuts, const Parts& parts, int budget) {
  constexpr int PARTS_SIDE_BY_SIDE = 32;
  if (parts.count <= PARTS_SIDE_BY_SIDE) {
    int pieces = 0;
    for (int k = 1; k < parts.count; ++k) {
      pieces += part_one(piece, cuts, parts, k, budget);
    }
    return pieces;
  }
  std::atomic<int> pieces{0};
  for_each_piece(cv::Range(1, parts.count), parts.count / PARTS_SIDE_BY_SIDE,
                 [&](int first, int end) {
                   for (int k = first; k < end; ++k) {
                     pieces += part_one(piece, cuts, parts, k, budget);
                   }
                 });
  return pieces.load();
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
  return part_each(region, cuts, parts_of(region), CUTS_DEEP);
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
