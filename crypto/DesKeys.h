// The three library keys of the cipher: where they come from and how they are read.
// Shared by the library and by its callers, so both agree on what "configured" means.
// Keys are a deployment setting with no built-in value; never log or show them.
#pragma once

#include <cstddef>
#include <cstdlib>

namespace pellix::deskeys {

enum class Which { SysCommDes, SysCommUnDes, SysDes };

// Each variable holds exactly 16 hexadecimal digits (either case, nothing else):
// the 8 key bytes, first byte first.
inline constexpr const char* kEnvSysCommDes = "PELLIX_KEY_SYSCOMMDES";
inline constexpr const char* kEnvSysCommUnDes = "PELLIX_KEY_SYSCOMMUNDES";
inline constexpr const char* kEnvSysDes = "PELLIX_KEY_SYSDES";

inline constexpr const char* envName(Which which)
{
    switch (which) {
    case Which::SysCommDes: return kEnvSysCommDes;
    case Which::SysCommUnDes: return kEnvSysCommUnDes;
    case Which::SysDes: return kEnvSysDes;
    }
    return kEnvSysDes;
}

// Clears key material in a way the optimiser may not drop.
inline void wipe(void* p, std::size_t n)
{
    volatile unsigned char* b = static_cast<volatile unsigned char*>(p);
    while (n--)
        *b++ = 0;
}

inline int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Parses exactly 16 hex digits into 8 bytes. On failure `out` is left as it was.
inline bool parseHexKey(const char* text, unsigned char out[8])
{
    if (!text)
        return false;
    unsigned char key[8];
    for (int i = 0; i < 8; ++i) {
        const int hi = text[2 * i] ? hexValue(text[2 * i]) : -1;
        const int lo = hi >= 0 && text[2 * i + 1] ? hexValue(text[2 * i + 1]) : -1;
        if (hi < 0 || lo < 0) {
            wipe(key, sizeof key);
            return false;
        }
        key[i] = static_cast<unsigned char>(hi << 4 | lo);
    }
    const bool ok = text[16] == '\0';
    if (ok)
        for (int i = 0; i < 8; ++i)
            out[i] = key[i];
    wipe(key, sizeof key);
    return ok;
}

// Reads one key from the environment; false when unset or malformed.
inline bool loadKey(Which which, unsigned char out[8])
{
    return parseHexKey(std::getenv(envName(which)), out);
}

inline bool configured(Which which)
{
    unsigned char key[8];
    const bool ok = loadKey(which, key);
    wipe(key, sizeof key);
    return ok;
}

inline bool allConfigured()
{
    return configured(Which::SysCommDes) && configured(Which::SysCommUnDes)
        && configured(Which::SysDes);
}

} // namespace pellix::deskeys
