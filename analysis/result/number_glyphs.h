#pragma once
// The label numbers' digits kept as pixels, one set for each digit at each
// place in a number, so that a picture of many regions draws its numbers
// without the library's text drawing, which takes the heap's lock at
// every number.
//
//   number_glyphs   the glyphs, drawn once by the library itself and held
//                   to its drawing of whole numbers; nullptr where they
//                   would not give its pixels
//   stamp_number    a number's pixels, from its glyphs, each handed to a
//                   callback
//
// The library places a glyph in fixed point, at the sum of the advances
// before it, and draws its strokes there: a glyph drawn at a whole-pixel
// origin is the same pixels, moved, wherever the origin lies, and depends
// only on its place in the number when every digit has one advance. Each
// glyph is drawn alone at its place's fraction of a pixel by putting
// spaces before it whose advances add up to the same fraction, so that
// nothing else is drawn near it.

#include <cstddef>
#include <vector>

#include <opencv2/core.hpp>

namespace objcount {

// The places of a label number's digits: up to 2^31 - 1.
constexpr int MOST_DIGITS = 10;

struct NumberGlyphs {
  // Offsets from the number's origin of the pixels of digit d at place i.
  std::vector<cv::Point> pixels[MOST_DIGITS][10];
};

const NumberGlyphs* number_glyphs();

// put(pixel) for every pixel `text` (digits only) drawn at `origin` sets.
template <typename Put>
void stamp_number(const NumberGlyphs& glyphs, const char* text,
                  cv::Point origin, Put&& put) {
  for (int place = 0; place < MOST_DIGITS && text[place] != '\0'; ++place) {
    const auto digit = static_cast<std::size_t>(text[place] - '0');
    for (const cv::Point offset : glyphs.pixels[place][digit]) {
      put(origin + offset);
    }
  }
}

}  // namespace objcount
