/*
 * Checks the helpers that handle eight one-byte pixels as one 64-bit word. Each table word is
 * loaded once, and its flags, their spread to whole bytes and the positions of its first and last
 * non-zero bytes are compared with expected values. Masks of the first few pixels are checked by
 * storing them back to bytes.
 */
#include <cstdint>

#include <gtest/gtest.h>

#include "analysis/common/word_bytes.h"

namespace {

struct WordCase {
  const char* name;
  std::uint8_t bytes[8];  // bytes[0] is the first pixel
  // Bit 8 * k is set when byte k is not zero: bytes 0 and 2 give 0x010001.
  std::uint64_t nonzero_flags;
  int first_nonzero;  // -1 when all are zero
  int last_nonzero;
};

// High bits, 0x80 and 0x7F next to zero bytes, and words whose zero bytes
// follow non-zero ones: the cases a borrow or carry between bytes gets
// wrong.
const WordCase WORD_CASES[] = {
    {"all zero", {0, 0, 0, 0, 0, 0, 0, 0}, 0, -1, -1},
    {"all 255",
     {255, 255, 255, 255, 255, 255, 255, 255},
     0x0101010101010101,
     0,
     7},
    {"first byte only", {1, 0, 0, 0, 0, 0, 0, 0}, 0x01, 0, 0},
    {"last byte only", {0, 0, 0, 0, 0, 0, 0, 0x80}, 0x0100000000000000, 7, 7},
    {"0x80 then zeros", {0x80, 0, 0, 0, 0, 0, 0, 0}, 0x01, 0, 0},
    {"zero between 0x7F and 0x80",
     {0x7F, 0, 0x80, 0, 0, 0, 0, 0},
     0x010001,
     0,
     2},
    {"zero after 1", {0, 1, 0, 255, 0, 0, 1, 0}, 0x0001000001000100, 1, 6},
    {"alternating", {255, 0, 255, 0, 255, 0, 255, 0}, 0x0001000100010001, 0, 6},
};

TEST(WordBytes, FlagsAndIndicesOfTheNonzeroAndZeroBytes) {
  for (const WordCase& c : WORD_CASES) {
    SCOPED_TRACE(c.name);
    const std::uint64_t word = objcount::load_word(c.bytes);
    EXPECT_EQ(objcount::nonzero_byte_flags(word), c.nonzero_flags);
    // Each flag byte is 0 or 1, so the exclusive or with a one in every byte swaps the two sets.
    EXPECT_EQ(objcount::zero_byte_flags(word),
              c.nonzero_flags ^ objcount::EVERY_BYTE_ONE);
    std::uint64_t nonzero_bytes = 0;
    for (int k = 0; k < 8; ++k) {
      if (c.bytes[k] != 0) nonzero_bytes |= std::uint64_t{0xFF} << (8 * k);
    }
    EXPECT_EQ(objcount::spread_flags(objcount::nonzero_byte_flags(word)),
              nonzero_bytes);
    const std::uint64_t marker = objcount::first_zero_byte_marker(word);
    const std::uint64_t zeros = objcount::zero_byte_flags(word);
    EXPECT_EQ(marker != 0, zeros != 0);
    // Only the marker's first non-zero byte is held to the flags; its later bytes are not
    // compared.
    if (zeros != 0) {
      EXPECT_EQ(objcount::first_nonzero_byte(marker),
                objcount::first_nonzero_byte(zeros));
    }
    // A word of zeros has no such position, so neither index function is asked about it.
    if (c.first_nonzero < 0) continue;
    EXPECT_EQ(objcount::first_nonzero_byte(word), c.first_nonzero);
    EXPECT_EQ(objcount::last_nonzero_byte(word), c.last_nonzero);
  }
}

TEST(WordBytes, FirstBytesMasksThatManyPixels) {
  for (int count = 0; count < 8; ++count) {
    SCOPED_TRACE(count);
    std::uint8_t bytes[8];
    // A count of 3 must store 0xFF three times, then five zeros; a count of 0 stores zeros
    // throughout.
    objcount::store_word(bytes, objcount::first_bytes(count));
    for (int k = 0; k < 8; ++k) EXPECT_EQ(bytes[k], k < count ? 0xFF : 0);
  }
}

}  // namespace
