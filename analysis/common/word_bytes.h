#pragma once
// Eight pixels of a one-channel row taken as one 64-bit word, and the byte
// tests the passes use on such words. Every helper here assumes that the
// first pixel in memory is the lowest byte of the word.

#include <cstdint>
#include <cstring>

namespace objcount {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "a word's lowest byte must be its first pixel");

constexpr std::uint64_t EVERY_BYTE_ONE = 0x0101010101010101ULL;
constexpr std::uint64_t EVERY_BYTE_HIGH = 0x8080808080808080ULL;
constexpr std::uint64_t LOW_SEVEN_BITS = 0x7F7F7F7F7F7F7F7FULL;

// The eight bytes from `bytes` on, with no alignment required.
inline std::uint64_t load_word(const std::uint8_t* bytes) {
  std::uint64_t word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

inline void store_word(std::uint8_t* bytes, std::uint64_t word) {
  std::memcpy(bytes, &word, sizeof word);
}

// 1 in each byte of the word that is not zero, 0 in each zero byte. No
// carry crosses a byte: the low seven bits of a byte add up to at most
// 0xFE.
constexpr std::uint64_t nonzero_byte_flags(std::uint64_t word) {
  return ((((word & LOW_SEVEN_BITS) + LOW_SEVEN_BITS) | word) >> 7) &
         EVERY_BYTE_ONE;
}

// 1 in each zero byte of the word, 0 in each other byte.
constexpr std::uint64_t zero_byte_flags(std::uint64_t word) {
  return nonzero_byte_flags(word) ^ EVERY_BYTE_ONE;
}

// Non-zero exactly when the word has a zero byte, and then its lowest set
// bit lies in the first zero byte. Cheaper than zero_byte_flags where only
// the first zero byte matters: borrows may flag bytes above it, never
// below.
constexpr std::uint64_t first_zero_byte_marker(std::uint64_t word) {
  return (word - EVERY_BYTE_ONE) & ~word & EVERY_BYTE_HIGH;
}

// Index (0 = first pixel) of the first byte of a non-zero word that is not
// zero; a flags word from above qualifies too.
inline int first_nonzero_byte(std::uint64_t word) {
  return __builtin_ctzll(word) >> 3;
}

// Index of the last byte of a non-zero word that is not zero.
inline int last_nonzero_byte(std::uint64_t word) {
  return 7 - (__builtin_clzll(word) >> 3);
}

// All bits of the first `count` bytes (count 0 to 7).
constexpr std::uint64_t first_bytes(int count) {
  return (std::uint64_t{1} << (8 * count)) - 1;
}

// Each byte the value in `flags` (1 or 0 per byte) times 255.
constexpr std::uint64_t spread_flags(std::uint64_t flags) {
  return flags * 0xFF;
}

}  // namespace objcount
