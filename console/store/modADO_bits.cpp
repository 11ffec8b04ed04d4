#include "console/store/modADO.h"

#include <algorithm>
#include <random>

namespace {

// Worked in unsigned 32 bits, so bit 31 is the sign bit and nothing overflows.
quint32 maskOf(qint32 bitNo)
{
    return (bitNo < 0 || bitNo > 31) ? 0u : (quint32(1) << bitNo);
}

std::mt19937 &generator()
{
    static std::mt19937 gen = [] {
        std::random_device device;
        std::seed_seq seed{device(), device(), device(), device()};
        return std::mt19937(seed);
    }();
    return gen;
}

} // namespace

bool BitIsSet(qint32 value, qint32 bitNo)
{
    return (quint32(value) & maskOf(bitNo)) != 0;
}

qint32 SetBit(qint32 value, qint32 bitNo, bool on)
{
    const quint32 mask = maskOf(bitNo);
    const quint32 bits = on ? (quint32(value) | mask) : (quint32(value) & ~mask);
    return qint32(bits);
}

qint32 RandomBetween(qint32 low, qint32 high)
{
    // Bounds widened to 64 bits: the full 32-bit range is a valid request.
    std::uniform_int_distribution<qint64> draw(std::min<qint64>(low, high), std::max<qint64>(low, high));
    return qint32(draw(generator()));
}
