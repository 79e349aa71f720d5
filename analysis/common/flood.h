#pragma once
// A breadth-first flood from one place, the one every stage that floods
// a region from a pixel goes through.
//
//   flood_from   every place reached from `start` by the steps, each once,
//                as long as each step is let through; ends early where a
//                step ends it or the flood grows past a bound
//
// A place is whatever the caller counts places by: an index into a flat
// picture, or a point.

#include <cstddef>
#include <vector>

namespace objcount {

// What a step of the flood does to the place it leads to.
enum class Flooding {
  passes,  // leaves it out
  joins,   // takes it in, to flood on from
  ends,    // ends the flood: what was sought is found
};

enum class FloodEnd { whole, ended, too_wide };

// Floods from `start`, which is taken in, over `steps` (places to add to
// a place). take(from, to, d), for each place taken and each step d,
// says what becomes of `to`; it marks a place it takes in, so that a
// place joins once. `queue` is left holding every place taken in, in the
// order taken. A flood of more than `most` places ends once the place it
// was flooding from is done: too_wide.
template <typename Place, typename Steps, typename Take>
FloodEnd flood_from(const Place& start, const Steps& steps,
                    std::vector<Place>& queue, Take&& take,
                    std::size_t most = static_cast<std::size_t>(-1)) {
  queue.assign(1, start);
  for (std::size_t k = 0; k < queue.size(); ++k) {
    const Place from = queue[k];
    std::size_t d = 0;
    for (const auto& step : steps) {
      const Place to = from + step;
      switch (take(from, to, d++)) {
        case Flooding::passes:
          break;
        case Flooding::joins:
          queue.push_back(to);
          break;
        case Flooding::ends:
          return FloodEnd::ended;
      }
    }
    if (queue.size() > most) return FloodEnd::too_wide;
  }
  return FloodEnd::whole;
}

}  // namespace objcount
