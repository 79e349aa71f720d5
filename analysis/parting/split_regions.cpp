#include "analysis/parting/split_regions.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <stdexcept>

#include "analysis/common/abandoning.h"
#include "analysis/common/flood.h"
#include "analysis/common/map_memory.h"
#include "analysis/common/parallel_pieces.h"
#include "analysis/common/region_box.h"
#include "analysis/common/strips.h"
#include "analysis/parting/distance_map.h"
#include "analysis/parting/notch_cuts.h"

namespace objcount {

namespace {

// How far a maximum of the distance must rise above where its pixels near
// the top first reach a higher one to count as an object of its own (the
// h of the h-maxima): less is the ripple of a digital outline.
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

// A pixel is higher than another where it lies farther from the
// background, or as far and before it in scan order: so every plateau
// has one highest pixel, and every climb ends.
struct Heights {
  const float* d;
  bool higher(int p, int q) const {
    return d[p] > d[q] || (d[p] == d[q] && p < q);
  }
};

// Where each region pixel leads: up to a higher pixel (its index, > 0:
// its climb, the steepest ascent), or, once known, to the object it
// belongs to (minus its number: settled in that object's basin); 0 on
// the background. The labelling's threads settle paths that reach into
// one another's strips, and read and write its entries as relaxed atomics
// (shared_step_of, settle_shared); every other pass writes only its own
// strip's rows, or runs alone, and takes them as plain whole numbers,
// several at once.
using Climbs = int*;

int step_of(const Climbs& up, int p) { return up[static_cast<std::size_t>(p)]; }

void settle(Climbs& up, int p, int to) { up[static_cast<std::size_t>(p)] = to; }

int shared_step_of(const Climbs& up, int p) {
  return __atomic_load_n(&up[static_cast<std::size_t>(p)], __ATOMIC_RELAXED);
}

void settle_shared(Climbs& up, int p, int to) {
  __atomic_store_n(&up[static_cast<std::size_t>(p)], to, __ATOMIC_RELAXED);
}

// (d, at) made the higher of itself and (other_d, other), the pixel that
// comes after it in scan order.
void keep_higher(float& d, int& at, float other_d, int other) {
  const bool higher = other_d > d;
  d = higher ? other_d : d;
  at = higher ? other : at;
}

// A diagonal neighbour's distance where the pixel reaches it within its
// 4-connected region, through one of the two pixels beside both; else
// the background's 0, which a region pixel is always higher than: so no
// climb crosses from a region into another that touches it at a corner.
inline float across_corner(const float* d, int diagonal, int beside,
                           int other_beside) {
  return ((d[beside] > 0) | (d[other_beside] > 0)) != 0 ? d[diagonal] : 0.0F;
}

// For pixels first .. first + count - 1 of an inner row, each one's
// highest of itself and its 8 neighbours into `best` (a diagonal one only
// within its region), judged as a tree of pairs in scan order: without a
// branch, since which way a comparison goes is as good as random, and for
// several pixels at once. A region pixel is higher than its neighbours on
// the background; what a background pixel is given is not read.
void highest_in_row(const float* d, int cols, int first, int count, int* best) {
  for (int x = 0; x < count; ++x) {
    const int p = first + x;
    const int up = p - cols;
    const int down = p + cols;
    float d1 = across_corner(d, up - 1, up, p - 1);
    int at1 = up - 1;
    keep_higher(d1, at1, d[up], up);
    float d2 = across_corner(d, up + 1, up, p + 1);
    int at2 = up + 1;
    keep_higher(d2, at2, d[p - 1], p - 1);
    float d3 = d[p];
    int at3 = p;
    keep_higher(d3, at3, d[p + 1], p + 1);
    float d4 = across_corner(d, down - 1, down, p - 1);
    int at4 = down - 1;
    keep_higher(d4, at4, d[down], down);
    keep_higher(d1, at1, d2, at2);
    keep_higher(d3, at3, d4, at4);
    keep_higher(d1, at1, d3, at3);
    keep_higher(d1, at1, across_corner(d, down + 1, down, p + 1), down + 1);
    best[x] = at1;
  }
}

// Each region pixel's highest 8-neighbour within its region where it is
// higher than the pixel (its steepest ascent), else the pixel itself; 0 on
// the background and the frame. The maxima, which have none higher (the
// regional maxima of the distance transform), in scan order.
std::vector<int> climb(const Heights& h, const Framed& f, int strips,
                       Climbs& up) {
  const int cols = f.cols;
  std::vector<std::vector<int>> maxima(static_cast<std::size_t>(strips));
  for_each_strip(f.rows, strips, [&](int s, StripRows r) {
    for (int y = r.top; y < r.bottom; ++y) {
      const int first = y * cols;
      if (y == 0 || y == f.rows - 1) {
        for (int p = first; p < first + cols; ++p) settle(up, p, 0);
        continue;
      }
      int* row = &up[static_cast<std::size_t>(first)];
      const float* d = h.d + first;
      const int last = cols - 1;  // known not to change as the row is written
      // The frame's columns are background.
      highest_in_row(h.d, cols, first + 1, last - 1, row + 1);
      row[0] = 0;
      row[last] = 0;
      for (int x = 1; x < last; ++x) row[x] = d[x] > 0 ? row[x] : 0;
      // A background pixel leads to 0, never to itself.
      for (int x = 1; x < last; ++x) {
        if (row[x] == first + x) {
          maxima[static_cast<std::size_t>(s)].push_back(first + x);
        }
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

// A step of a flood to one of a pixel's 8 neighbours, with the two pixels
// beside both where it starts and where it ends (the step itself, for a
// step to a side).
struct Step {
  int to;
  int beside;
  int other_beside;
};

std::array<Step, 8> steps_around(int cols) {
  return {{{-cols - 1, -cols, -1},
           {-cols, -cols, -cols},
           {-cols + 1, -cols, 1},
           {-1, -1, -1},
           {1, 1, 1},
           {cols - 1, cols, -1},
           {cols, cols, cols},
           {cols + 1, cols, 1}}};
}

// Where each step leads.
std::array<int, 8> offsets_of(const std::array<Step, 8>& steps) {
  std::array<int, 8> to{};
  for (std::size_t d = 0; d < steps.size(); ++d) to[d] = steps[d].to;
  return to;
}

// Whether a flood above `floor` steps from `from` to from + step.to: the
// pixel is above the floor, and a diagonal one within the region, through
// a pixel beside both (not a corner into another region).
bool floods_to(const Heights& h, int from, const Step& step, float floor) {
  return h.d[from + step.to] > floor &&
         (h.d[from + step.beside] > 0 || h.d[from + step.other_beside] > 0);
}

// A maximum whose flood grows past this many pixels before it finds a
// higher one is judged after the others (judge_wide_floods): on a wide
// plateau, a flood from each of many maxima would cover it again and
// again.
constexpr std::size_t MOST_FLOODED = 4096;
constexpr int FLOOD_GIVEN_UP = -2;

// Where a maximum's pixels within STANDS_OUT below it (8-connected within
// its region) reach a higher pixel, the first such pixel found; -1 where
// none does, and the maximum is an object's; FLOOD_GIVEN_UP where the
// flood grew past MOST_FLOODED pixels first.
int higher_nearby(int top, const Heights& h, int cols, Seen& seen,
                  std::vector<int>& queue) {
  const float floor = h.d[top] - STANDS_OUT;
  const std::array<Step, 8> around = steps_around(cols);
  seen.mark(top);
  int found = -1;
  const FloodEnd end = flood_from(
      top, offsets_of(around), queue,
      [&](int from, int q, std::size_t d) {
        if (!floods_to(h, from, around[d], floor)) return Flooding::passes;
        if (h.higher(q, top)) {
          found = q;
          return Flooding::ends;
        }
        return seen.mark(q) ? Flooding::joins : Flooding::passes;
      },
      MOST_FLOODED);
  for (const int q : queue) seen.clear(q);
  return end == FloodEnd::too_wide ? FLOOD_GIVEN_UP : found;
}

// The maxima whose floods were given up, judged one at a time from the
// highest down, each flood taking only pixels that no flood before it
// took. A flood that meets a pixel another took reaches that flood's
// maximum, which is higher, through pixels within STANDS_OUT of it and so
// above its own floor: its maximum is no object's, and drains into that
// one. Otherwise it is judged as in higher_nearby. Each pixel is taken
// once, so this is linear in the pixels however many maxima share a
// plateau.
void judge_wide_floods(const std::vector<int>& maxima, const Heights& h,
                       const Framed& f, std::vector<int>& higher) {
  std::vector<std::size_t> wide;
  for (std::size_t k = 0; k < maxima.size(); ++k) {
    if (higher[k] == FLOOD_GIVEN_UP) wide.push_back(k);
  }
  if (wide.empty()) return;
  std::sort(wide.begin(), wide.end(), [&](std::size_t a, std::size_t b) {
    return h.higher(maxima[a], maxima[b]);
  });
  constexpr int NOBODY = -1;
  std::vector<int> taken_by(f.pixels(), NOBODY);  // a maximum's place
  const std::array<Step, 8> around = steps_around(f.cols);
  const std::array<int, 8> offsets = offsets_of(around);
  std::vector<int> queue;
  for (const std::size_t k : wide) {
    const int top = maxima[k];
    int& found = higher[k];
    const int first_taker = taken_by[static_cast<std::size_t>(top)];
    if (first_taker != NOBODY) {
      found = maxima[static_cast<std::size_t>(first_taker)];
      continue;
    }
    found = -1;
    const float floor = h.d[top] - STANDS_OUT;
    taken_by[static_cast<std::size_t>(top)] = static_cast<int>(k);
    flood_from(top, offsets, queue, [&](int from, int q, std::size_t d) {
      if (!floods_to(h, from, around[d], floor)) return Flooding::passes;
      int& taker = taken_by[static_cast<std::size_t>(q)];
      if (h.higher(q, top)) {
        found = q;
      } else if (taker != NOBODY && taker != static_cast<int>(k)) {
        found = maxima[static_cast<std::size_t>(taker)];
      } else if (taker == NOBODY) {
        taker = static_cast<int>(k);
        return Flooding::joins;
      }
      return found != -1 ? Flooding::ends : Flooding::passes;
    });
  }
}

// The maxima that are objects' (the h-maxima, the markers) numbered 1 ..
// in scan order, each other maximum sent on to the higher pixel its pixels
// near the top reach, which it drains into. Returns how many objects. The
// maxima are judged side by side, each thread with a bit a pixel of its own,
// some tens to a thread, so that even a few maxima on a wide plateau keep the
// threads busy; those whose floods grow wide, after them.
int find_objects(const std::vector<int>& maxima, const Heights& h,
                 const Framed& f, int strips, Climbs& up) {
  constexpr int MAXIMA_A_PIECE = 64;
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
  judge_wide_floods(maxima, h, f, higher);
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
      int next = shared_step_of(up, p);
      if (next <= 0) continue;  // the background, or settled
      path.assign(1, p);
      while ((next = shared_step_of(up, path.back())) > 0) path.push_back(next);
      for (const int q : path) settle_shared(up, q, next);
    }
  });
}

// Whether the pixel at `at` borders, side by side, an object numbered
// lower than its own (numbers are negated; 0 is the background): then it
// is line. Judged without a branch, since which side a line lies on is as
// good as random, and so for several pixels of a row at once.
inline bool is_line_at(const int* at, int stride) {
  const int own = at[0];
  const auto lower = [own](int other) { return (other < 0) & (other > own); };
  return (own != 0) & (lower(at[-stride]) | lower(at[-1]) | lower(at[1]) |
                       lower(at[stride]));
}

bool meets_lower_object(const Climbs& up, int p, int cols) {
  return is_line_at(&up[static_cast<std::size_t>(p)], cols);
}

// The box and area of the runs of one object met one after another in a
// strip, gathered before they go into the object's box: a large object's
// runs, a run a row, would each cost the threads a write to the same
// place.
struct RunsOfObject {
  int object = 0;  // none
  RegionBox box;
};

void put_into(std::vector<SharedRegionBox>& boxes, const RunsOfObject& runs) {
  if (runs.object == 0) return;
  take_in(boxes[static_cast<std::size_t>(runs.object)], runs.box);
}

// A run of object k's pixels along row y, columns from .. to - 1.
void gather_run(std::vector<SharedRegionBox>& boxes, RunsOfObject& runs, int k,
                int y, int from, int to) {
  if (k != runs.object) {
    put_into(boxes, runs);
    runs = RunsOfObject{k, {}};
  }
  add_run(runs.box, y, from, to);
}

// Row y of the mask: its line pixels found for several pixels at once
// (into `line`, a row's worth of scratch), set to background and added to
// `lines`; and the runs of each object's pixels added to its box.
void draw_row_lines(const Climbs& up, const Framed& f, int y, cv::Mat& mask,
                    std::vector<std::uint8_t>& line,
                    std::vector<cv::Point>& lines,
                    std::vector<SharedRegionBox>& boxes, RunsOfObject& runs) {
  std::uint8_t* row = mask.ptr<std::uint8_t>(y);
  const int* here = &up[static_cast<std::size_t>(f.at(0, y))];
  // Known not to change as the row is written.
  const int cols = mask.cols;
  const int stride = f.cols;
  std::uint8_t* is_line = line.data();
  for (int x = 0; x < cols; ++x) {
    const bool on_line = is_line_at(here + x, stride);
    is_line[x] = on_line ? 1 : 0;
    row[x] = on_line ? 0 : row[x];
  }
  int from = 0;
  int own = 0;
  for (int x = 0; x <= cols; ++x) {
    const int next = x < cols ? here[x] : 0;
    if (next != own) {
      if (own != 0) gather_run(boxes, runs, -own, y, from, x);
      own = next;
      from = x;
    }
    if (x < cols && is_line[x] != 0) {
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
                                  std::vector<SharedRegionBox>& boxes) {
  std::vector<std::vector<cv::Point>> lines(static_cast<std::size_t>(strips));
  for_each_strip(mask.rows, strips, [&](int s, StripRows r) {
    RunsOfObject runs;
    std::vector<std::uint8_t> line(static_cast<std::size_t>(mask.cols));
    for (int y = r.top; y < r.bottom; ++y) {
      draw_row_lines(up, f, y, mask, line, lines[static_cast<std::size_t>(s)],
                     boxes, runs);
    }
    put_into(boxes, runs);
  });
  return joined(lines);
}

// What a thread reuses from object to object in the notch stage.
struct ObjectScratch {
  NotchScratch notches;
  std::vector<std::uint8_t> piece;
  std::vector<std::uint8_t> cuts;
};

// Whether framed pixel p is object k's own, not a line.
bool own_pixel(const Climbs& up, const Framed& f, int p, int k) {
  return step_of(up, p) == -k && !meets_lower_object(up, p, f.cols);
}

// Object k's piece, when it is small, parted at its notches alone: its
// pixels, less any line, in a mask of its own framed by background, and
// beside it the lines already drawn, to be told from its own concave
// points. Its cuts are drawn into `mask` and `lines`.
void part_object_at_notches(const Climbs& up, const Framed& f,
                            const cv::Rect& box, int k, cv::Mat& mask,
                            std::vector<cv::Point>& lines,
                            ObjectScratch& scratch) {
  const cv::Size framed_box(box.width + 2, box.height + 2);
  if (framed_box.area() > LARGEST_NOTCHED) return;
  const auto area = static_cast<std::size_t>(framed_box.area());
  scratch.piece.assign(area, 0);
  scratch.cuts.assign(area, 0);
  cv::Mat piece(framed_box, CV_8UC1, scratch.piece.data());
  cv::Mat cuts(framed_box, CV_8UC1, scratch.cuts.data());
  // Known not to change as the rows are written.
  const int width = framed_box.width;
  const int stride = f.cols;
  for (int y = 0; y < framed_box.height; ++y) {
    // The picture's frame above and below it, all background, has no rows
    // beyond it to look at.
    const int framed_row = box.y + y;
    if (framed_row == 0 || framed_row == f.rows - 1) continue;
    const int* here =
        &up[static_cast<std::size_t>(f.at(box.x - 1, box.y + y - 1))];
    std::uint8_t* piece_row = piece.ptr<std::uint8_t>(y);
    std::uint8_t* cuts_row = cuts.ptr<std::uint8_t>(y);
    for (int x = 0; x < width; ++x) {
      const bool line = is_line_at(here + x, stride);
      cuts_row[x] = line ? 255 : 0;
      piece_row[x] = !line && here[x] == -k ? 255 : 0;
    }
  }
  if (part_at_notches(piece, cuts, CUTS_DEEP, scratch.notches) < 2) return;
  for (int y = 1; y <= box.height; ++y) {
    for (int x = 1; x <= box.width; ++x) {
      if (piece.at<std::uint8_t>(y, x) != 0) continue;
      const cv::Point at(box.x + x - 1, box.y + y - 1);
      if (!own_pixel(up, f, f.at(at.x, at.y), k)) continue;
      mask.at<std::uint8_t>(at) = 0;
      lines.push_back(at);
    }
  }
}

// The small objects of more than `min_area` pixels parted at their notches,
// side by side.
void part_objects_at_notches(const Climbs& up, const Framed& f,
                             const std::vector<SharedRegionBox>& boxes,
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
                   // Kept for the thread's life: the notch stage of every
                   // picture reuses it.
                   thread_local ObjectScratch scratch;
                   std::vector<cv::Point> cut;
                   for (int i = first; i < end; ++i) {
                     const int k = order[static_cast<std::size_t>(i)];
                     const cv::Rect box =
                         rect_of(box_of(boxes[static_cast<std::size_t>(k)]));
                     part_object_at_notches(up, f, box, k, mask, cut, scratch);
                   }
                   if (cut.empty()) return;
                   const std::lock_guard<std::mutex> hold(lines_lock);
                   lines.insert(lines.end(), cut.begin(), cut.end());
                 });
}

}  // namespace

cv::Mat split_regions(cv::Mat& mask, std::int64_t min_area, int strips,
                      std::vector<cv::Point>* lines) {
  strips = strips_over(mask.rows, strips);
  const Framed f = framed(mask);
  // Pixels are told apart by an int.
  if (f.pixels() > static_cast<std::size_t>(INT32_MAX)) {
    throw std::length_error(
        "the picture has too many pixels to part touching objects in");
  }
  strips = std::max(strips, 1);
  // The distance map's memory is handed on as whole numbers once it is
  // done with.
  cv::Mat memory = take_map_memory(static_cast<int>(f.pixels()));
  cv::Mat distance(f.rows, f.cols, CV_32FC1, memory.data);
  // Each pass in strips throws once it is done where the analysis is
  // given up; the passes over maxima and objects are looked at after.
  distance_map(mask, strips, distance);
  const Heights h{distance.ptr<float>()};
  // Left unset: the climb sets every entry, side by side.
  cv::Mat climbs = take_map_memory(static_cast<int>(f.pixels()));
  Climbs up = climbs.ptr<int>();
  const std::vector<int> maxima = climb(h, f, strips, up);
  const int objects = find_objects(maxima, h, f, strips, up);
  throw_if_abandoned();
  label_by_climbs(f, strips, up);
  std::vector<SharedRegionBox> boxes(static_cast<std::size_t>(objects) + 1);
  std::vector<cv::Point> drawn = draw_lines(up, f, strips, mask, boxes);
  part_objects_at_notches(up, f, boxes, min_area, mask, drawn);
  throw_if_abandoned();
  if (lines != nullptr) lines->insert(lines->end(), drawn.begin(), drawn.end());
  keep_map_memory(climbs);
  return memory;
}

}  // namespace objcount
