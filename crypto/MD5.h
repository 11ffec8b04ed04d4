// Digest library: RFC 1321 MD5 of a byte buffer.
// MD5TheData digests `len` bytes at `data` (nothing when len <= 0), writes the 16 raw
// digest bytes to `out16` and returns 16.
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

__attribute__((visibility("default"))) int32_t MD5TheData(const unsigned char* data, int32_t len,
                                                          unsigned char* out16);

typedef int32_t (*MD5TheDataFn)(const unsigned char* data, int32_t len, unsigned char* out16);

#ifdef __cplusplus
}
#endif
