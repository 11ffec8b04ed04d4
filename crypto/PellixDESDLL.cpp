#include "PellixDESDLL.h"

#include "DesCore.h"
#include "DesKeys.h"

using pellix::deskeys::Which;

namespace {

// A library key is read afresh from the environment at each call and wiped after use.
// With no valid key the output block is left as it was: enciphering with a made-up key
// would hand the caller a block that looks valid.
int32_t withLibraryKey(Which which, const unsigned char* in, unsigned char* out, bool forward)
{
    unsigned char key[8];
    if (!pellix::deskeys::loadKey(which, key))
        return 0;
    if (forward)
        pellix::des::encipher(in, key, out, pellix::des::kLibrary);
    else
        pellix::des::decipher(in, key, out, pellix::des::kLibrary);
    pellix::deskeys::wipe(key, sizeof key);
    return 0;
}

} // namespace

extern "C" {

int32_t Des(const unsigned char* in, const unsigned char* key, unsigned char* out)
{
    pellix::des::encipher(in, key, out, pellix::des::kLibrary);
    return 0;
}

int32_t UnDes(const unsigned char* in, const unsigned char* key, unsigned char* out)
{
    pellix::des::decipher(in, key, out, pellix::des::kLibrary);
    return 0;
}

int32_t SysCommDes(const unsigned char* in, unsigned char* out)
{
    return withLibraryKey(Which::SysCommDes, in, out, true);
}

int32_t SysCommUnDes(const unsigned char* in, unsigned char* out)
{
    return withLibraryKey(Which::SysCommUnDes, in, out, false);
}

int32_t SysDes(const unsigned char* in, unsigned char* out)
{
    return withLibraryKey(Which::SysDes, in, out, true);
}

} // extern "C"
