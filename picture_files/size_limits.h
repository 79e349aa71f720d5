#pragma once

#include <cstdint>

namespace objcount {

// True when a picture of `width` × `rows` pixels is within the limits the
// image codec library sets on what it reads (its environment settings
// included), so that a picture read without the library is one the library
// would also have read. False, too, for a setting given in a form only the
// library understands: the decision is then the library's.
bool within_codec_limits(std::int64_t width, std::int64_t rows);

}  // namespace objcount
