// RFC 1321 MD5. The context lives on each call's stack, so calls never share state.
#include "MD5.h"

#include <cstdint>
#include <cstring>

namespace {

// The buffer holds the bytes of an unfinished block; how many is not stored but worked out from
// the bit count.
struct Context {
    std::uint32_t count[2]; // bit count, low word first
    std::uint32_t state[4];
    unsigned char buffer[64];
};

constexpr std::uint32_t kT[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Rotation amounts: a row for each group of 16 steps, repeating every four steps within it.
constexpr int kR[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

// n must stay within 1 to 31, as shifting a 32-bit value by 32 is undefined; the amounts in kR run
// from 4 to 23.
constexpr std::uint32_t rotl(std::uint32_t x, int n) { return x << n | x >> (32 - n); }

void compress(std::uint32_t state[4], const unsigned char block[64])
{
    std::uint32_t x[16];
    // Words are assembled from bytes, low byte first, so the result depends neither on the
    // machine's byte order nor on the block's alignment.
    for (int i = 0; i < 16; ++i)
        x[i] = std::uint32_t(block[4 * i]) | std::uint32_t(block[4 * i + 1]) << 8
            | std::uint32_t(block[4 * i + 2]) << 16 | std::uint32_t(block[4 * i + 3]) << 24;

    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    for (int i = 0; i < 64; ++i) {
        std::uint32_t fv;
        int k;
        // Each group of 16 steps reads all 16 words once, in its own order: step 16 takes word
        // (5*16+1)%16 = 1, step 17 word 6, step 32 word 5, step 48 word 0.
        switch (i / 16) {
        case 0: fv = (b & c) | (~b & d); k = i; break;
        case 1: fv = (b & d) | (c & ~d); k = (5 * i + 1) % 16; break;
        case 2: fv = b ^ c ^ d; k = (3 * i + 5) % 16; break;
        default: fv = c ^ (b | ~d); k = (7 * i) % 16; break;
        }
        const std::uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + fv + x[k] + kT[i], kR[i / 16][i % 4]);
        a = t;
    }
    // The block's result is added to the state it started from, which chains the blocks together.
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void init(Context& ctx)
{
    ctx.count[0] = ctx.count[1] = 0;
    ctx.state[0] = 0x67452301;
    ctx.state[1] = 0xefcdab89;
    ctx.state[2] = 0x98badcfe;
    ctx.state[3] = 0x10325476;
}

// Input may come in pieces of whatever size: full blocks are compressed at once and the rest waits
// in the buffer. With 10 bytes waiting and 100 arriving, 54 complete a block and 46 are kept.
void update(Context& ctx, const unsigned char* input, std::uint32_t len)
{
    std::uint32_t index = (ctx.count[0] >> 3) & 0x3F;
    const std::uint32_t bitsLow = len << 3;
    ctx.count[0] += bitsLow;
    // A sum smaller than what was added means the low word wrapped, so one is carried. The three
    // bits lost by len << 3 are added to the high word below.
    if (ctx.count[0] < bitsLow)
        ++ctx.count[1];
    ctx.count[1] += len >> 29;

    const std::uint32_t fill = 64 - index;
    std::uint32_t i = 0;
    if (len >= fill) {
        std::memcpy(ctx.buffer + index, input, fill);
        compress(ctx.state, ctx.buffer);
        for (i = fill; i + 63 < len; i += 64)
            compress(ctx.state, input + i);
        index = 0;
    }
    if (len > i)
        std::memcpy(ctx.buffer + index, input + i, len - i);
}

void finish(Context& ctx, unsigned char out[16])
{
    static constexpr unsigned char kPad[64] = {0x80};
    unsigned char bits[8];
    // The length must be taken before padding, because update() counts the padding bytes too.
    for (int i = 0; i < 8; ++i)
        bits[i] = static_cast<unsigned char>(ctx.count[i / 4] >> (8 * (i % 4)));
    const std::uint32_t index = (ctx.count[0] >> 3) & 0x3F;
    // Pads to 56 bytes modulo 64, leaving room for the 8 length bytes, and always adds at least
    // the 0x80 byte: 55 waiting bytes get 1, 56 get 64, none get 56.
    update(ctx, kPad, ((55 - index) & 0x3F) + 1);
    update(ctx, bits, 8);
    for (int i = 0; i < 16; ++i)
        out[i] = static_cast<unsigned char>(ctx.state[i / 4] >> (8 * (i % 4)));
}

} // namespace

extern "C" int32_t MD5TheData(const unsigned char* data, int32_t len, unsigned char* out16)
{
    Context ctx;
    init(ctx);
    // A zero or negative length skips the data, so the result is the digest of an empty message.
    if (len > 0)
        update(ctx, data, static_cast<std::uint32_t>(len));
    finish(ctx, out16);
    return 16;
}
