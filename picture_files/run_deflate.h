#pragma once
// A zlib stream (RFC 1950 around RFC 1951's deflate) of bytes given as
// runs of one value: each run a literal and copies of the byte before it
// (distance 1) in fixed Huffman codes, the checksum summed a run at a
// time. For pictures of long runs, as a result picture's indices are, it
// costs a few steps a run rather than a few a byte.
//
//   add_run        n more bytes of one value
//   finish_stream  the stream's last block and its checksum

#include <cstdint>
#include <vector>

namespace objcount {

struct RunDeflate {
  std::vector<std::uint8_t> out;  // the stream so far
  std::uint64_t bits = 0;         // not yet whole bytes, first bit lowest
  int bit_count = 0;
  std::uint8_t run_value = 0;  // the run being gathered
  std::uint64_t run_length = 0;
  std::uint32_t adler_a = 1;  // the Adler-32 checksum's two sums
  std::uint32_t adler_b = 0;
};

// Starts the stream: its header and the one fixed-code block's.
void start_stream(RunDeflate& deflate);
void add_run(RunDeflate& deflate, std::uint8_t value, std::uint64_t count);
// Ends the block and appends the checksum; `out` is then the stream.
void finish_stream(RunDeflate& deflate);

}  // namespace objcount
