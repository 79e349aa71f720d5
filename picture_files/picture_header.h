#pragma once
// The size of a PNG or a JPEG from its header, without decoding it: how
// a run over camera photographs knows the memory each takes before it
// reads any. A JPEG's size is in its frame header, after whatever
// segments (EXIF and its thumbnail among them) come first.
//
//   header_dimensions   width, height, channels and their depth as the
//                       library's reader gives them; nothing for another
//                       format or a header it cannot make out

#include <cstdint>
#include <optional>

namespace objcount {

struct HeaderDimensions {
  std::uint64_t width = 0;
  std::uint64_t height = 0;
  int channels = 0;
  int component_bytes = 1;  // 2 for 16 bits a channel
};

std::optional<HeaderDimensions> header_dimensions(const char* path);

}  // namespace objcount
