// Per-call cost of the two platform helpers on every frame's path: the local clock
// reading and the digest library's entry lookup.

#include <benchmark/benchmark.h>

#include "platform/LibraryLoader.h"
#include "platform/LocalClock.h"

namespace {

void BM_LocalSeconds(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(pclock::localSeconds());
}
BENCHMARK(BM_LocalSeconds);

void BM_DigestEntry(benchmark::State &state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(libload::entry(libload::kDigestLibrary, "MD5TheData"));
}
BENCHMARK(BM_DigestEntry);

} // namespace

BENCHMARK_MAIN();
