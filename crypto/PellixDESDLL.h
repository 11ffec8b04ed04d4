// Cipher library: single 8-byte blocks, raw bytes in and out.
// Every export returns 0. The output block may be the input block.
// SysCommDes, SysCommUnDes and SysDes use keys from the environment (see DesKeys.h);
// when their key is unset or malformed they leave the output block untouched.
#pragma once

#include <stdint.h>

#define PELLIX_DES_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

PELLIX_DES_API int32_t Des(const unsigned char* in, const unsigned char* key, unsigned char* out);
PELLIX_DES_API int32_t UnDes(const unsigned char* in, const unsigned char* key, unsigned char* out);
PELLIX_DES_API int32_t SysDes(const unsigned char* in, unsigned char* out);
PELLIX_DES_API int32_t SysCommDes(const unsigned char* in, unsigned char* out);
PELLIX_DES_API int32_t SysCommUnDes(const unsigned char* in, unsigned char* out);

// Pointer types for callers that resolve the exports by name.
typedef int32_t (*PellixDesKeyedFn)(const unsigned char* in, const unsigned char* key, unsigned char* out);
typedef int32_t (*PellixDesSysFn)(const unsigned char* in, unsigned char* out);

#ifdef __cplusplus
}

#include "DesKeys.h"

// Not an export: lets a caller refuse clearly before using a Sys* export.
inline bool pellixDesKeyConfigured(pellix::deskeys::Which which)
{
    return pellix::deskeys::configured(which);
}

inline bool pellixDesKeysConfigured()
{
    return pellix::deskeys::allConfigured();
}
#endif
