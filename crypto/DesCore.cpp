/*
 * Enciphers or deciphers one 8-byte block with an 8-byte key, holding each bit in a byte of its
 * own so that the permutation tables can be applied by plain indexing. Both entry points go
 * through run(), which builds the sixteen subkeys, unpacks and permutes the block, does the rounds
 * and packs the result. The Variant switches act in unpack/pack, in the S-box output and around
 * the rounds, and both directions must be given the same ones to undo each other. No state
 * outlives a call, and the working arrays are wiped before it returns.
 */
#include "DesCore.h"

#include "DesKeys.h"

namespace pellix::des {
namespace {

// Tables of FIPS 46-3; each entry is the 1-based input position of that output position.
constexpr std::uint8_t kIP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
    62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
    57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
    61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};

// Undoes kIP: kIP[0] = 58 moves position 58 to 1, and entry 58 here is 1, which moves it back. A
// change to one table needs the matching change in the other.
constexpr std::uint8_t kIPInv[64] = {
    40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
    38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
    36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
    34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};

// Widens 32 positions to 48 by using the edge positions of each group of four twice, wrapping
// round at the ends (32 first, 1 last).
constexpr std::uint8_t kE[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,
    8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25,
    24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1};

constexpr std::uint8_t kP[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::uint8_t kPC1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
    10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
    63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
    14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t kPC2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
    23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
    44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Left rotations before each round's subkey. They add up to 28, the length of a half, so both
// halves end where they began.
constexpr std::uint8_t kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

constexpr std::uint8_t kS[8][4][16] = {
    {{14, 4, 13, 1, 2, 15, 11, 8, 3, 10, 6, 12, 5, 9, 0, 7},
     {0, 15, 7, 4, 14, 2, 13, 1, 10, 6, 12, 11, 9, 5, 3, 8},
     {4, 1, 14, 8, 13, 6, 2, 11, 15, 12, 9, 7, 3, 10, 5, 0},
     {15, 12, 8, 2, 4, 9, 1, 7, 5, 11, 3, 14, 10, 0, 6, 13}},
    {{15, 1, 8, 14, 6, 11, 3, 4, 9, 7, 2, 13, 12, 0, 5, 10},
     {3, 13, 4, 7, 15, 2, 8, 14, 12, 0, 1, 10, 6, 9, 11, 5},
     {0, 14, 7, 11, 10, 4, 13, 1, 5, 8, 12, 6, 9, 3, 2, 15},
     {13, 8, 10, 1, 3, 15, 4, 2, 11, 6, 7, 12, 0, 5, 14, 9}},
    {{10, 0, 9, 14, 6, 3, 15, 5, 1, 13, 12, 7, 11, 4, 2, 8},
     {13, 7, 0, 9, 3, 4, 6, 10, 2, 8, 5, 14, 12, 11, 15, 1},
     {13, 6, 4, 9, 8, 15, 3, 0, 11, 1, 2, 12, 5, 10, 14, 7},
     {1, 10, 13, 0, 6, 9, 8, 7, 4, 15, 14, 3, 11, 5, 2, 12}},
    {{7, 13, 14, 3, 0, 6, 9, 10, 1, 2, 8, 5, 11, 12, 4, 15},
     {13, 8, 11, 5, 6, 15, 0, 3, 4, 7, 2, 12, 1, 10, 14, 9},
     {10, 6, 9, 0, 12, 11, 7, 13, 15, 1, 3, 14, 5, 2, 8, 4},
     {3, 15, 0, 6, 10, 1, 13, 8, 9, 4, 5, 11, 12, 7, 2, 14}},
    {{2, 12, 4, 1, 7, 10, 11, 6, 8, 5, 3, 15, 13, 0, 14, 9},
     {14, 11, 2, 12, 4, 7, 13, 1, 5, 0, 15, 10, 3, 9, 8, 6},
     {4, 2, 1, 11, 10, 13, 7, 8, 15, 9, 12, 5, 6, 3, 0, 14},
     {11, 8, 12, 7, 1, 14, 2, 13, 6, 15, 0, 9, 10, 4, 5, 3}},
    {{12, 1, 10, 15, 9, 2, 6, 8, 0, 13, 3, 4, 14, 7, 5, 11},
     {10, 15, 4, 2, 7, 12, 9, 5, 6, 1, 13, 14, 0, 11, 3, 8},
     {9, 14, 15, 5, 2, 8, 12, 3, 7, 0, 4, 10, 1, 13, 11, 6},
     {4, 3, 2, 12, 9, 5, 15, 10, 11, 14, 1, 7, 6, 0, 8, 13}},
    {{4, 11, 2, 14, 15, 0, 8, 13, 3, 12, 9, 7, 5, 10, 6, 1},
     {13, 0, 11, 7, 4, 9, 1, 10, 14, 3, 5, 12, 2, 15, 8, 6},
     {1, 4, 11, 13, 12, 3, 7, 14, 10, 15, 6, 8, 0, 5, 9, 2},
     {6, 11, 13, 8, 1, 4, 10, 7, 9, 5, 0, 15, 14, 2, 3, 12}},
    {{13, 2, 8, 4, 6, 15, 11, 1, 10, 9, 3, 14, 5, 0, 12, 7},
     {1, 15, 13, 8, 10, 3, 7, 4, 12, 5, 6, 11, 0, 14, 9, 2},
     {7, 11, 4, 1, 9, 12, 14, 2, 0, 6, 10, 13, 15, 3, 5, 8},
     {2, 1, 14, 7, 4, 10, 8, 13, 15, 12, 9, 0, 3, 5, 6, 11}}};

using pellix::deskeys::wipe;

// One cell per bit position, index 0 = position 1, as the tables read.
using Bits64 = std::uint8_t[64];

// The same byte order holds in both modes; only the order inside a byte changes. A first byte of
// 0x01 sets bits[0] with lsbFirst and bits[7] without.
void unpack(const std::uint8_t* bytes, Bits64 bits, bool lsbFirst)
{
    for (int n = 0; n < 64; ++n) {
        const int shift = lsbFirst ? n % 8 : 7 - n % 8;
        bits[n] = (bytes[n / 8] >> shift) & 1u;
    }
}

// Must be given the same lsbFirst as unpack() to be its inverse. The bytes are cleared first
// because the bits are ORed in.
void pack(const Bits64 bits, std::uint8_t* bytes, bool lsbFirst)
{
    for (int i = 0; i < 8; ++i)
        bytes[i] = 0;
    for (int n = 0; n < 64; ++n) {
        const int shift = lsbFirst ? n % 8 : 7 - n % 8;
        bytes[n / 8] = static_cast<std::uint8_t>(bytes[n / 8] | bits[n] << shift);
    }
}

// The table's length sets how many cells are written. `in` and `out` must not overlap, since a
// cell already written could still be needed as input.
template <int N>
void permute(const std::uint8_t (&table)[N], const std::uint8_t* in, std::uint8_t* out)
{
    for (int i = 0; i < N; ++i)
        out[i] = in[table[i] - 1];
}

// Subkeys in enciphering order, one bit per cell; deciphering reads the same schedule from the
// end.
struct Schedule {
    std::uint8_t k[16][48];
};

// kPC1 skips positions 8, 16 and so on to 64, so one bit of each key byte has no effect: the
// highest bit with lsbFirst, the lowest without. Keys that differ only there give the same
// schedule.
void buildSchedule(const std::uint8_t* key, Schedule& s, bool lsbFirst)
{
    Bits64 keyBits;
    std::uint8_t cd[56];
    unpack(key, keyBits, lsbFirst);
    permute(kPC1, keyBits, cd);
    for (int round = 0; round < 16; ++round) {
        // Each pass rotates the two 28-cell halves left by one, separately. The first cells are
        // saved because the shift overwrites them, and they re-enter at 27 and 55.
        for (int r = 0; r < kShifts[round]; ++r) {
            const std::uint8_t c0 = cd[0], d0 = cd[28];
            for (int i = 0; i < 27; ++i) {
                cd[i] = cd[i + 1];
                cd[28 + i] = cd[28 + i + 1];
            }
            cd[27] = c0;
            cd[55] = d0;
        }
        permute(kPC2, cd, s.k[round]);
    }
    wipe(keyBits, sizeof keyBits);
    wipe(cd, sizeof cd);
}

// The round function: expand the half to 48 bits, mix in the subkey, shrink to 32 through the
// S-boxes, permute. `out` is scratch for the caller, who wipes it.
void f(const std::uint8_t* half, const std::uint8_t* subkey, std::uint8_t* out, bool lsbFirstSbox)
{
    std::uint8_t x[48];
    std::uint8_t s[32];
    permute(kE, half, x);
    for (int i = 0; i < 48; ++i)
        x[i] ^= subkey[i];
    for (int j = 0; j < 8; ++j) {
        const std::uint8_t* b = x + 6 * j;
        // The outer two of the six bits choose the row, the inner four the column. Bits 1 0 1 1 0
        // 1 give row 3 and column 6, which in the first box holds 1; it is stored as 1 0 0 0 with
        // lsbFirstSbox and as 0 0 0 1 otherwise.
        const int row = 2 * b[0] + b[5];
        const int col = 8 * b[1] + 4 * b[2] + 2 * b[3] + b[4];
        const int v = kS[j][row][col];
        for (int t = 0; t < 4; ++t)
            s[4 * j + t] = (v >> (lsbFirstSbox ? t : 3 - t)) & 1;
    }
    permute(kP, s, out);
    wipe(x, sizeof x);
    wipe(s, sizeof s);
}

// Feistel rounds on the 64 positions after IP: [0,32) left, [32,64) right.
void run(const std::uint8_t* in, const std::uint8_t* key, std::uint8_t* out, Variant v, bool forward)
{
    Schedule sched;
    Bits64 bits, lr;
    std::uint8_t fout[32];
    buildSchedule(key, sched, v.lsbFirstBits);
    unpack(in, bits, v.lsbFirstBits);
    permute(kIP, bits, lr);
    std::uint8_t* l = lr;
    std::uint8_t* r = lr + 32;

    if (forward) {
        for (int i = 0; i < 16; ++i) {
            // L' = R, R' = L ^ f(R, K)
            f(r, sched.k[i], fout, v.lsbFirstSboxOut);
            for (int n = 0; n < 32; ++n) {
                // The old left bit is kept because the next line overwrites it and the new right
                // bit still needs it.
                const std::uint8_t oldL = l[n];
                l[n] = r[n];
                r[n] = oldL ^ fout[n];
            }
        }
        if (v.finalSwap)
            for (int n = 0; n < 32; ++n) {
                const std::uint8_t t = l[n];
                l[n] = r[n];
                r[n] = t;
            }
    } else {
        // Deciphering starts from the enciphered halves, so the exchange made last there has to be
        // undone first here.
        if (v.finalSwap)
            for (int n = 0; n < 32; ++n) {
                const std::uint8_t t = l[n];
                l[n] = r[n];
                r[n] = t;
            }
        // Subkeys run from 15 down to 0. The left half now holds the R that fed f() when
        // enciphering, so f(l) gives the same value again and the XOR cancels it.
        for (int i = 15; i >= 0; --i) {
            // Mirrored round: L' = R ^ f(L, K), R' = L
            f(l, sched.k[i], fout, v.lsbFirstSboxOut);
            for (int n = 0; n < 32; ++n) {
                const std::uint8_t oldL = l[n];
                l[n] = r[n] ^ fout[n];
                r[n] = oldL;
            }
        }
    }
    permute(kIPInv, lr, bits);
    pack(bits, out, v.lsbFirstBits);
    // The schedule and the intermediate halves would reveal the key or the plain block if left on
    // the stack.
    wipe(&sched, sizeof sched);
    wipe(bits, sizeof bits);
    wipe(lr, sizeof lr);
    wipe(fout, sizeof fout);
}

} // namespace

void encipher(const std::uint8_t* in, const std::uint8_t* key, std::uint8_t* out, Variant v)
{
    run(in, key, out, v, true);
}

void decipher(const std::uint8_t* in, const std::uint8_t* key, std::uint8_t* out, Variant v)
{
    run(in, key, out, v, false);
}

} // namespace pellix::des
