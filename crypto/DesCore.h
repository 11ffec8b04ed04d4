// Block engine behind the cipher library. The library's cipher differs from textbook
// DES in three switches; keeping them as parameters lets the textbook form check the
// tables and bit handling against published vectors.
#pragma once

#include <cstdint>

namespace pellix::des {

struct Variant {
    bool lsbFirstBits;    // bit 1 is the least significant bit of byte 0
    bool lsbFirstSboxOut; // S-box value written into its four positions from bit 0 up
    bool finalSwap;       // halves exchanged before the inverse initial permutation
};

inline constexpr Variant kLibrary{true, true, false};
inline constexpr Variant kTextbook{false, false, true};

// Whole input and key are read before output is written, so `out` may alias `in`.
void encipher(const std::uint8_t* in, const std::uint8_t* key, std::uint8_t* out, Variant v);
void decipher(const std::uint8_t* in, const std::uint8_t* key, std::uint8_t* out, Variant v);

} // namespace pellix::des
