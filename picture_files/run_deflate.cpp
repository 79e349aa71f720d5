/*
 * Turns runs of equal bytes into a zlib stream, with work that grows with the number of runs and
 * copies rather than with the bytes. The calls go start_stream, then add_run as often as needed,
 * then finish_stream, all on one RunDeflate. add_run only gathers: a run is coded when a different
 * value or the end arrives, so neighbouring runs of one value merge. Coding a run updates the
 * checksum and sends its symbols through put_bits, which moves whole bytes into `out`.
 */
#include "picture_files/run_deflate.h"

namespace objcount {

namespace {

constexpr std::uint32_t ADLER_MODULUS = 65521;
constexpr std::uint64_t TWICE_THE_MODULUS = std::uint64_t{2} * ADLER_MODULUS;
constexpr int LONGEST_COPY = 258;

// Fewer than 8 bits wait between calls, so the short fields written here always fit the 64-bit
// buffer.
void put_bits(RunDeflate& d, std::uint64_t value, int count) {
  d.bits |= value << d.bit_count;
  d.bit_count += count;
  while (d.bit_count >= 8) {
    d.out.push_back(static_cast<std::uint8_t>(d.bits));
    d.bits >>= 8;
    d.bit_count -= 8;
  }
}

// A Huffman code goes out from its first (highest) bit.
void put_code(RunDeflate& d, std::uint32_t code, int length) {
  std::uint32_t reversed = 0;
  for (int k = 0; k < length; ++k)
    reversed |= ((code >> k) & 1U) << (length - 1 - k);
  put_bits(d, reversed, length);
}

// The fixed literal/length code of a symbol (RFC 1951, 3.2.6).
void put_symbol(RunDeflate& d, int symbol) {
  if (symbol < 144) {
    put_code(d, 0x30U + static_cast<std::uint32_t>(symbol), 8);
  } else if (symbol < 256) {
    put_code(d, 0x190U + static_cast<std::uint32_t>(symbol - 144), 9);
  } else if (symbol < 280) {
    put_code(d, static_cast<std::uint32_t>(symbol - 256), 7);
  } else {
    put_code(d, 0xC0U + static_cast<std::uint32_t>(symbol - 280), 8);
  }
}

struct LengthCode {
  int symbol;
  int base;
  int extra_bits;
};

// The length codes 257 .. 284 (285 is 258 alone).
constexpr LengthCode LENGTH_CODES[] = {
    {257, 3, 0},   {258, 4, 0},   {259, 5, 0},  {260, 6, 0},   {261, 7, 0},
    {262, 8, 0},   {263, 9, 0},   {264, 10, 0}, {265, 11, 1},  {266, 13, 1},
    {267, 15, 1},  {268, 17, 1},  {269, 19, 2}, {270, 23, 2},  {271, 27, 2},
    {272, 31, 2},  {273, 35, 3},  {274, 43, 3}, {275, 51, 3},  {276, 59, 3},
    {277, 67, 4},  {278, 83, 4},  {279, 99, 4}, {280, 115, 4}, {281, 131, 5},
    {282, 163, 5}, {283, 195, 5}, {284, 227, 5}};

// A copy of `length` (3 .. 258) bytes from the one just before.
void put_copy(RunDeflate& d, int length) {
  if (length == LONGEST_COPY) {
    put_symbol(d, 285);
  } else {
    // The last entry whose base is not above the length: 100 gives symbol 279 (base 99) and the
    // extra bits hold 1.
    const LengthCode* code = LENGTH_CODES;
    while (code + 1 != std::end(LENGTH_CODES) && (code + 1)->base <= length) {
      ++code;
    }
    put_symbol(d, code->symbol);
    put_bits(d, static_cast<std::uint64_t>(length - code->base),
             code->extra_bits);
  }
  put_code(d, 0, 5);  // distance 1: code 0, no extra bits
}

void sum_run(RunDeflate& d, std::uint8_t value, std::uint64_t count) {
  // a grows by the value each byte, b by each a in turn:
  // b += count * a + value * count (count + 1) / 2.
  const std::uint64_t n = count % ADLER_MODULUS;
  // Reducing modulo twice the modulus keeps the product even and its half right modulo 65521, and
  // the product stays within 64 bits.
  const std::uint64_t triangle = (count % TWICE_THE_MODULUS) *
                                 ((count + 1) % TWICE_THE_MODULUS) / 2 %
                                 ADLER_MODULUS;
  // b goes first, as it needs a from before the run: from a = 1, b = 0, three bytes of 1 give b =
  // 3 + 6 = 9, then a = 4.
  d.adler_b = static_cast<std::uint32_t>(
      (d.adler_b + n * d.adler_a + value * triangle) % ADLER_MODULUS);
  d.adler_a =
      static_cast<std::uint32_t>((d.adler_a + n * value) % ADLER_MODULUS);
}

void put_run(RunDeflate& d, std::uint8_t value, std::uint64_t count) {
  if (count == 0) return;
  sum_run(d, value, count);
  put_symbol(d, value);
  std::uint64_t left = count - 1;
  while (left >= 3) {
    // With 259 or 260 left, a full copy would leave 1 or 2, too few for another; 259 goes as 256
    // and 3.
    const int copy =
        left >= LONGEST_COPY + 3 || left == LONGEST_COPY
            ? LONGEST_COPY
            : static_cast<int>(left > LONGEST_COPY ? left - 3 : left);
    put_copy(d, copy);
    left -= static_cast<std::uint64_t>(copy);
  }
  // Reached with bytes left only for runs of 2 or 3.
  for (; left > 0; --left) put_symbol(d, value);
}

}  // namespace

void start_stream(RunDeflate& d) {
  d = RunDeflate{};
  d.out = {0x78, 0x01};  // deflate, 32K window, no dictionary, fastest
  put_bits(d, 1, 1);     // the last block
  put_bits(d, 1, 2);     // of fixed codes
}

void add_run(RunDeflate& d, std::uint8_t value, std::uint64_t count) {
  if (count == 0) return;
  if (d.run_length > 0 && value == d.run_value) {
    d.run_length += count;
    return;
  }
  // Before the first run the length is 0 and this writes nothing.
  put_run(d, d.run_value, d.run_length);
  d.run_value = value;
  d.run_length = count;
}

void finish_stream(RunDeflate& d) {
  put_run(d, d.run_value, d.run_length);
  d.run_length = 0;
  put_symbol(d, 256);
  // Zero bits fill the last byte, since the checksum starts on a byte boundary, highest byte
  // first.
  if (d.bit_count > 0) put_bits(d, 0, 8 - d.bit_count);
  const std::uint32_t adler = d.adler_b << 16 | d.adler_a;
  for (const int shift : {24, 16, 8, 0}) {
    d.out.push_back(static_cast<std::uint8_t>(adler >> shift));
  }
}

}  // namespace objcount
