#include <benchmark/benchmark.h>

#include "platform/win/win.h"

// The last error is set on nearly every platform call; it must stay a plain
// thread-local store.
static void BM_SetGetLastError(benchmark::State& state) {
  DWORD v = 0;
  for (auto _ : state) {
    SetLastError(v++);
    benchmark::DoNotOptimize(GetLastError());
  }
}
BENCHMARK(BM_SetGetLastError);
