#pragma once

#include "platform/CallError.h"

// Late binding of the cipher and digest libraries by file name, at the first call.
// The library is looked for beside the library (or program) that holds this code,
// then in the ordinary search path; it stays loaded for the life of the process.
// A missing library fails the call with CallError::FileNotFound, a missing entry
// with CallError::EntryNotFound; such a call is tried afresh next time. A found entry
// is kept, so later calls for it cost a short lookup. Safe to call from any thread.
namespace libload {

inline constexpr const char *kDigestLibrary = "libMD5.so";
inline constexpr const char *kCipherLibrary = "libPellixDESDLL.so";

void *entry(const char *libraryFile, const char *entryName);

template <class Fn>
Fn entryAs(const char *libraryFile, const char *entryName)
{
    return reinterpret_cast<Fn>(entry(libraryFile, entryName));
}

// The folder of the module that holds this code ("" when unknown).
QString ownFolder();

} // namespace libload
