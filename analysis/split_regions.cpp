#include "analysis/split_regions.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <memory>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <utility>

#include <opencv2/imgproc.hpp>

#include "analysis/abandoning.h"
#include "analysis/image_conventions.h"
#include "analysis/outer_outline.h"
#include "analysis/parallel_pieces.h"
#include "analysis/strip_labelling.h"

namespace objcount {

namespace {

// How far a maximum of the distance must rise above where its pixels near
// the top first reach a higher one to count as an object of its own: less
// is the ripple of a digital outline.
constexpr float STANDS_OUT = 0.7F;

// What each strip found, one after the other in the strips' order.
template <typename T>
std::vector<T> joined(const std::vector<std::vector<T>>& found) {
  std::vector<T> all;
  for (const std::vector<T>& some : found) {
    all.insert(all.end(), some.begin(), some.end());
  }
  return all;
}

// The picture's pixels laid out with a frame of background one pixel wide
// around them, so that every pixel of a region has all its neighbours:
// pixel (x, y) of the mask is entry (y + 1) * cols + x + 1.
struct Framed {
  int cols;
  int rows;
  std::size_t pixels() const {
    return static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
  }
  int at(int x, int y) const { return (y + 1) * cols + x + 1; }
};

Framed framed(const cv::Mat& mask) { return {mask.cols + 2, mask.rows + 2}; }

// Each pixel's distance to the nearest background pixel in its column, for
// the mask's columns `left` .. `right` - 1, into the framed layout's
// inside (a whole number, which a float holds exactly).
void column_distances(const cv::Mat& mask, int left, int right,
                      cv::Mat& distance) {
  std::vector<int> run(
      static_cast<std::size_t>(right) - static_cast<std::size_t>(left), 0);
  for (int y = 0; y < mask.rows; ++y) {
    const std::uint8_t* in = mask.ptr<std::uint8_t>(y) + left;
    float* out = distance.ptr<float>(y + 1) + 1 + left;
    for (std::size_t x = 0; x < run.size(); ++x) {
      run[x] = in[x] != 0 ? run[x] + 1 : 0;
      out[x] = static_cast<float>(run[x]);
    }
  }
  std::fill(run.begin(), run.end(), 0);
  for (int y = mask.rows - 1; y >= 0; --y) {
    float* out = distance.ptr<float>(y + 1) + 1 + left;
    for (std::size_t x = 0; x < run.size(); ++x) {
      run[x] = out[x] != 0 ? run[x] + 1 : 0;
      out[x] = std::min(out[x], static_cast<float>(run[x]));
    }
  }
}

// Scratch of one thread's rows for the lower envelope: where each
// parabola of it lies lowest from, as a fraction, in whole numbers.
struct Envelope {
  std::vector<int> at;
  std::vector<std::int64_t> from_over;
  std::vector<std::int64_t> from_under;
  std::vector<std::int64_t> height;
  explicit Envelope(int cols)
      : at(static_cast<std::size_t>(cols)),
        from_over(static_cast<std::size_t>(cols)),
        from_under(static_cast<std::size_t>(cols)),
        height(static_cast<std::size_t>(cols)) {}
};

// One row's distances in place, from its column distances: the lower
// envelope of the parabolas over the row (Felzenszwalb and Huttenlocher's
// exact transform), in whole numbers, so no rounding moves a meeting
// point. The row's ends are background.
void row_distances(float* row, int cols, Envelope& e) {
  for (int q = 0; q < cols; ++q) {
    const auto g = static_cast<std::int64_t>(row[q]);
    e.height[static_cast<std::size_t>(q)] = g * g + std::int64_t{q} * q;
  }
  std::size_t k = 0;
  e.at[0] = 0;
  for (int q = 1; q < cols; ++q) {
    std::int64_t over = 0;
    std::int64_t under = 0;
    for (;;) {
      const int p = e.at[k];
      over = e.height[static_cast<std::size_t>(q)] -
             e.height[static_cast<std::size_t>(p)];
      under = 2 * std::int64_t{q - p};
      // The first parabola lies lowest from minus infinity.
      if (k == 0 || over * e.from_under[k] > e.from_over[k] * under) break;
      --k;
    }
    ++k;
    e.at[k] = q;
    e.from_over[k] = over;
    e.from_under[k] = under;
  }
  const std::size_t last = k;
  k = 0;
  for (int q = 0; q < cols; ++q) {
    while (k < last && e.from_over[k + 1] < q * e.from_under[k + 1]) ++k;
    const int p = e.at[k];
    const std::int64_t apart = q - p;
    row[q] = std::sqrt(static_cast<float>(
        apart * apart + e.height[static_cast<std::size_t>(p)] -
        std::int64_t{p} * p));
  }
}

// The exact Euclidean distance from each pixel of the mask to the nearest
// background pixel, 0 on the background, in the framed layout (CV_32F),
// on `strips` strips of columns, then of rows, side by side.
cv::Mat distances_of(const cv::Mat& mask, int strips) {
  const Framed f = framed(mask);
  cv::Mat distance(f.rows, f.cols, CV_32FC1);
  for_each_strip(mask.cols, strips, [&](int, StripRows columns) {
    column_distances(mask, columns.top, columns.bottom, distance);
  });
  for_each_strip(f.rows, strips, [&](int, StripRows r) {
    Envelope e(f.cols);
    for (int y = r.top; y < r.bottom; ++y) {
      float* row = distance.ptr<float>(y);
      if (y == 0 || y == f.rows - 1) {
        std::fill(row, row + f.cols, 0.0F);
        continue;
      }
      row[0] = 0;
      row[f.cols - 1] = 0;
      row_distances(row, f.cols, e);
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

// Where each region pixel leads: up to a higher pixel (its index, > 0),
// or, once known, to the object it belongs to (minus its number); 0 on
// the background. Threads read and settle it side by side.
using Climbs = std::unique_ptr<std::atomic<int>[]>;

int step_of(const Climbs& up, int p) {
  return up[static_cast<std::size_t>(p)].load(std::memory_order_relaxed);
}

void settle(Climbs& up, int p, int to) {
  up[static_cast<std::size_t>(p)].store(to, std::memory_order_relaxed);
}

// Each region pixel's highest 8-neighbour where it is higher than the
// pixel, else the pixel itself; 0 on the background and the frame. The
// maxima, which have none higher, in scan order.
std::vector<int> climb(const Heights& h, const Framed& f, int strips,
                       Climbs& up) {
  const int cols = f.cols;
  const int around[8] = {-cols - 1, -cols,    -cols + 1, -1,
                         1,         cols - 1, cols,      cols + 1};
  std::vector<std::vector<int>> maxima(static_cast<std::size_t>(strips));
  for_each_strip(f.rows, strips, [&](int s, StripRows r) {
    for (int y = r.top; y < r.bottom; ++y) {
      const int first = y * cols;
      if (y == 0 || y == f.rows - 1) {
        for (int p = first; p < first + cols; ++p) settle(up, p, 0);
        continue;
      }
      for (int p = first; p < first + cols; ++p) {
        if (h.d[p] <= 0) {
          settle(up, p, 0);
          continue;
        }
        int best = p;
        for (const int step : around) {
          const int q = p + step;
          if (h.d[q] > 0 && h.higher(q, best)) best = q;
        }
        if (best == p) maxima[static_cast<std::size_t>(s)].push_back(p);
        settle(up, p, best);
      }
    }
  });
  return joined(maxima);
}

// One bit a pixel, each clear once a flood is done with it.
struct Seen {
  std::vector<std::uint64_t> bits;
  explicit Seen(std::size_t pixels) : bits((pixels + 63) / 64, 0) {}
  bool mark(int p) {  // false where it was marked already
    std::uint64_t& word = bits[static_cast<std::size_t>(p) / 64];
    const std::uint64_t bit = std::uint64_t{1} << (p % 64);
    if ((word & bit) != 0) return false;
    word |= bit;
    return true;
  }
  void clear(int p) {
    bits[static_cast<std::size_t>(p) / 64] &= ~(std::uint64_t{1} << (p % 64));
  }
};

// Where a maximum's pixels within STANDS_OUT below it (8-connected) reach
// a higher pixel, the first such pixel found; -1 where none does, and the
// maximum is an object's.
int higher_nearby(int top, const Heights& h, int cols, Seen& seen,
                  std::vector<int>& queue) {
  const float floor = h.d[top] - STANDS_OUT;
  const int around[8] = {-cols - 1, -cols,    -cols + 1, -1,
                         1,         cols - 1, cols,      cols + 1};
  queue.assign(1, top);
  seen.mark(top);
  int found = -1;
  for (std::size_t k = 0; k < queue.size() && found < 0; ++k) {
    for (const int step : around) {
      const int q = queue[k] + step;
      if (h.d[q] <= floor) continue;
      if (h.higher(q, top)) {
        found = q;
        break;
      }
      if (seen.mark(q)) queue.push_back(q);
    }
  }
  for (const int q : queue) seen.clear(q);
  return found;
}

// The maxima that are objects' numbered 1 .. in scan order, each other
// maximum sent on to the higher pixel its pixels near the top reach,
// which it drains into. Returns how many objects. The maxima are judged
// side by side, each thread with a bit a pixel of its own.
int find_objects(const std::vector<int>& maxima, const Heights& h,
                 const Framed& f, int strips, Climbs& up) {
  constexpr int MAXIMA_A_PIECE = 4096;
  constexpr int MOST_PIECES = 16;  // each piece's bits cost memory
  std::vector<int> higher(maxima.size(), -1);
  const auto count = static_cast<int>(maxima.size());
  const int pieces = std::min(
      {strips, MOST_PIECES, (count + MAXIMA_A_PIECE - 1) / MAXIMA_A_PIECE});
  for_each_piece(cv::Range(0, count), pieces, [&](int first, int end) {
    Seen seen(f.pixels());
    std::vector<int> queue;
    for (int k = first; k < end; ++k) {
      higher[static_cast<std::size_t>(k)] = higher_nearby(
          maxima[static_cast<std::size_t>(k)], h, f.cols, seen, queue);
    }
  });
  int objects = 0;
  for (std::size_t k = 0; k < maxima.size(); ++k) {
    settle(up, maxima[k], higher[k] < 0 ? -++objects : higher[k]);
  }
  return objects;
}

// Every region pixel settled on the object its climb leads to. Threads
// that meet on a path settle it on the same object.
void label_by_climbs(const Framed& f, int strips, Climbs& up) {
  for_each_strip(f.rows - 2, strips, [&](int, StripRows r) {
    std::vector<int> path;
    for (int p = f.at(0, r.top); p < f.at(-1, r.bottom); ++p) {
      int next = step_of(up, p);
      if (next <= 0) continue;  // the background, or settled
      path.assign(1, p);
      while ((next = step_of(up, path.back())) > 0) path.push_back(next);
      for (const int q : path) settle(up, q, next);
    }
  });
}

// Whether pixel p borders, side by side, an object numbered lower than
// its own: then it is line.
bool meets_lower_object(const Climbs& up, int p, int cols) {
  const int own = step_of(up, p);
  if (own == 0) return false;
  for (const int q : {p - cols, p - 1, p + 1, p + cols}) {
    const int other = step_of(up, q);
    if (other < 0 && other > own) return true;  // numbers are negated
  }
  return false;
}

// Each object's box and area, in the mask's coordinates.
struct ObjectBox {
  std::atomic<int> left{INT32_MAX};
  std::atomic<int> top{INT32_MAX};
  std::atomic<int> right{-1};  // past the last column
  std::atomic<int> bottom{-1};
  std::atomic<int> area{0};
};

void lower_to(std::atomic<int>& at, int value) {
  int now = at.load(std::memory_order_relaxed);
  while (value < now &&
         !at.compare_exchange_weak(now, value, std::memory_order_relaxed)) {
  }
}

void raise_to(std::atomic<int>& at, int value) {
  int now = at.load(std::memory_order_relaxed);
  while (value > now &&
         !at.compare_exchange_weak(now, value, std::memory_order_relaxed)) {
  }
}

// A run of one object's pixels along row y, columns from .. to - 1.
void add_run(ObjectBox& box, int y, int from, int to) {
  lower_to(box.left, from);
  raise_to(box.right, to);
  lower_to(box.top, y);
  raise_to(box.bottom, y + 1);
  box.area.fetch_add(to - from, std::memory_order_relaxed);
}

// Row y of the mask: its line pixels set to background and added to
// `lines`, and the runs of each object's pixels added to its box.
void draw_row_lines(const Climbs& up, const Framed& f, int y, cv::Mat& mask,
                    std::vector<cv::Point>& lines,
                    std::vector<ObjectBox>& boxes) {
  std::uint8_t* row = mask.ptr<std::uint8_t>(y);
  int from = 0;
  int own = 0;
  for (int x = 0; x <= mask.cols; ++x) {
    const int here = x < mask.cols ? step_of(up, f.at(x, y)) : 0;
    if (here != own) {
      if (own != 0) add_run(boxes[static_cast<std::size_t>(-own)], y, from, x);
      own = here;
      from = x;
    }
    if (here != 0 && meets_lower_object(up, f.at(x, y), f.cols)) {
      row[x] = 0;
      lines.emplace_back(x, y);
    }
  }
}

// Where two objects meet side by side, the pixel of the higher-numbered
// one becomes background in the mask, and the line's pixels are returned;
// and each object's box and area go into `boxes`, from the runs of its
// pixels along the rows.
std::vector<cv::Point> draw_lines(const Climbs& up, const Framed& f, int strips,
                                  cv::Mat& mask,
                                  std::vector<ObjectBox>& boxes) {
  std::vector<std::vector<cv::Point>> lines(static_cast<std::size_t>(strips));
  for_each_strip(mask.rows, strips, [&](int s, StripRows r) {
    for (int y = r.top; y < r.bottom; ++y) {
      draw_row_lines(up, f, y, mask, lines[static_cast<std::size_t>(s)], boxes);
    }
  });
  return joined(lines);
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

// Part `label`'s pixels from (x, y) on, 4-connected, labelled, and its
// area and box in `s`.
void flood_part(const cv::Mat& piece, cv::Mat& labels, cv::Point start,
                int label, int* s, std::vector<cv::Point>& queue) {
  queue.assign(1, start);
  labels.at<int>(start) = label;
  cv::Point low = start;
  cv::Point high = start;
  for (std::size_t k = 0; k < queue.size(); ++k) {
    const cv::Point p = queue[k];
    low = {std::min(low.x, p.x), std::min(low.y, p.y)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y)};
    for (const cv::Point q :
         {cv::Point(p.x, p.y - 1), cv::Point(p.x - 1, p.y),
          cv::Point(p.x + 1, p.y), cv::Point(p.x, p.y + 1)}) {
      if (q.x < 0 || q.y < 0 || q.x >= piece.cols || q.y >= piece.rows)
        continue;
      if (piece.at<std::uint8_t>(q) == 0 || labels.at<int>(q) != 0) continue;
      labels.at<int>(q) = label;
      queue.push_back(q);
    }
  }
  s[cv::CC_STAT_LEFT] = low.x;
  s[cv::CC_STAT_TOP] = low.y;
  s[cv::CC_STAT_WIDTH] = high.x - low.x + 1;
  s[cv::CC_STAT_HEIGHT] = high.y - low.y + 1;
  s[cv::CC_STAT_AREA] = static_cast<int>(queue.size());
}

// A small piece's 4-connected parts, numbered from 1 in the scan order of
// their first pixels as the library numbers them, with their areas and
// boxes (the background's row left empty). A flood of each costs a
// fraction of the library's labelling on so few pixels.
Parts parts_of(const cv::Mat& piece) {
  Parts parts;
  parts.labels = cv::Mat::zeros(piece.size(), CV_32S);
  std::vector<int> stats(cv::CC_STAT_MAX, 0);
  std::vector<cv::Point> queue;
  for (int y = 0; y < piece.rows; ++y) {
    const std::uint8_t* row = piece.ptr<std::uint8_t>(y);
    for (int x = 0; x < piece.cols; ++x) {
      if (row[x] == 0 || parts.labels.at<int>(y, x) != 0) continue;
      const int label = static_cast<int>(stats.size()) / cv::CC_STAT_MAX;
      stats.resize(stats.size() + cv::CC_STAT_MAX);
      flood_part(piece, parts.labels, {x, y}, label,
                 &stats[stats.size() - cv::CC_STAT_MAX], queue);
    }
  }
  parts.count = static_cast<int>(stats.size()) / cv::CC_STAT_MAX;
  parts.stats =
      cv::Mat(parts.count, cv::CC_STAT_MAX, CV_32S, stats.data()).clone();
  return parts;
}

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
int part_each(cv::Mat& piece, cv::Mat& cuts, const Parts& parts, int budget) {
  int pieces = 0;
  for (int k = 1; k < parts.count; ++k) {
    pieces += part_one(piece, cuts, parts, k, budget);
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
  const cv::Mat distance = distances_of(piece, 1);
  std::vector<float> widest(static_cast<std::size_t>(parts.count), 0.0F);
  for (int y = 0; y < piece.rows; ++y) {
    const int* label = parts.labels.ptr<int>(y);
    const float* d = distance.ptr<float>(y + 1) + 1;
    for (int x = 0; x < piece.cols; ++x) {
      float& part = widest[static_cast<std::size_t>(label[x])];
      part = std::max(part, d[x]);
    }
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

int part_at_notches(cv::Mat& piece, cv::Mat cuts, int budget) {
  if (budget <= 0 || static_cast<int>(piece.total()) > LARGEST_NOTCHED)
    return 1;
  std::vector<cv::Point> outline;
  if (!outer_outline(piece, outline) || outline.size() < 8) return 1;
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
    const cv::Mat whole = piece.clone();
    cv::line(piece, cut.a, cut.b, cv::Scalar(0), 1, cv::LINE_8);
    const Parts parts = parts_of(piece);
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

// Object k's piece, when it is small, parted at its notches alone: its
// pixels, less any line, in a mask of its own framed by background, and
// beside it the lines already drawn, to be told from its own concave
// points. Its cuts are drawn into `mask` and `lines`.
void part_object_at_notches(const Climbs& up, const Framed& f,
                            const cv::Rect& box, int k, cv::Mat& mask,
                            std::vector<cv::Point>& lines) {
  const cv::Size framed_box(box.width + 2, box.height + 2);
  if (framed_box.area() > LARGEST_NOTCHED) return;
  cv::Mat piece(framed_box, CV_8UC1, cv::Scalar(0));
  cv::Mat cuts(framed_box, CV_8UC1, cv::Scalar(0));
  for (int y = 0; y < framed_box.height; ++y) {
    for (int x = 0; x < framed_box.width; ++x) {
      const int p = f.at(box.x + x - 1, box.y + y - 1);
      const bool line = meets_lower_object(up, p, f.cols);
      cuts.at<std::uint8_t>(y, x) = line ? 255 : 0;
      if (!line && step_of(up, p) == -k) piece.at<std::uint8_t>(y, x) = 255;
    }
  }
  const cv::Mat before = piece.clone();
  if (part_at_notches(piece, cuts, CUTS_DEEP) < 2) return;
  for (int y = 1; y <= box.height; ++y) {
    for (int x = 1; x <= box.width; ++x) {
      if (before.at<std::uint8_t>(y, x) == 0 ||
          piece.at<std::uint8_t>(y, x) != 0)
        continue;
      const cv::Point at(box.x + x - 1, box.y + y - 1);
      mask.at<std::uint8_t>(at) = 0;
      lines.push_back(at);
    }
  }
}

// The small objects of more than `min_area` pixels parted at their notches,
// side by side.
void part_objects_at_notches(const Climbs& up, const Framed& f,
                             const std::vector<ObjectBox>& boxes,
                             std::int64_t min_area, cv::Mat& mask,
                             std::vector<cv::Point>& lines) {
  constexpr int OBJECTS_A_PIECE = 4;
  // The largest first, so that the threads end together.
  std::vector<int> order;
  for (int k = 1; k < static_cast<int>(boxes.size()); ++k) {
    if (boxes[static_cast<std::size_t>(k)].area.load() > min_area) {
      order.push_back(k);
    }
  }
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return boxes[static_cast<std::size_t>(a)].area.load() >
           boxes[static_cast<std::size_t>(b)].area.load();
  });
  const auto count = static_cast<int>(order.size());
  std::mutex lines_lock;
  for_each_piece(cv::Range(0, count),
                 (count + OBJECTS_A_PIECE - 1) / OBJECTS_A_PIECE,
                 [&](int first, int end) {
                   std::vector<cv::Point> cut;
                   for (int i = first; i < end; ++i) {
                     const int k = order[static_cast<std::size_t>(i)];
                     const ObjectBox& b = boxes[static_cast<std::size_t>(k)];
                     const cv::Rect box(b.left.load(), b.top.load(),
                                        b.right.load() - b.left.load(),
                                        b.bottom.load() - b.top.load());
                     part_object_at_notches(up, f, box, k, mask, cut);
                   }
                   if (cut.empty()) return;
                   const std::lock_guard<std::mutex> hold(lines_lock);
                   lines.insert(lines.end(), cut.begin(), cut.end());
                 });
}

}  // namespace

void split_regions(cv::Mat& mask, std::int64_t min_area, int strips,
                   std::vector<cv::Point>* lines) {
  const Framed f = framed(mask);
  // Pixels are told apart by an int.
  if (f.pixels() > static_cast<std::size_t>(INT32_MAX)) {
    throw std::length_error(
        "the picture has too many pixels to part touching objects in");
  }
  strips = std::max(strips, 1);
  // Each pass in strips throws once it is done where the analysis is
  // given up; the passes over maxima and objects are looked at after.
  const cv::Mat distance = distances_of(mask, strips);
  const Heights h{distance.ptr<float>()};
  // Left unset: the climb sets every entry, side by side.
  Climbs up(new std::atomic<int>[f.pixels()]);
  const std::vector<int> maxima = climb(h, f, strips, up);
  const int objects = find_objects(maxima, h, f, strips, up);
  throw_if_abandoned();
  label_by_climbs(f, strips, up);
  std::vector<ObjectBox> boxes(static_cast<std::size_t>(objects) + 1);
  std::vector<cv::Point> drawn = draw_lines(up, f, strips, mask, boxes);
  part_objects_at_notches(up, f, boxes, min_area, mask, drawn);
  throw_if_abandoned();
  if (lines != nullptr) lines->insert(lines->end(), drawn.begin(), drawn.end());
}

}  // namespace objcount
