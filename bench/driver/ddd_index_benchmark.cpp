// Record lookup in a driver data file whose index holds 65535 entries: the
// index search is linear, so the cost grows with the key's position.
#include <benchmark/benchmark.h>

#include <string>

#include "driver/settings/ddd/DFile.h"
#include "tools/dddc/DddCompiler.h"

namespace {

// Compiles a generated source of 65535 size records in memory, loads the result as the model file
// and times reading a record from it by key and by ordinal. The benchmarks share one instance,
// built on first use and before their timed loops, so compiling is never measured. The common file
// stays empty, and each record read is freed in the same iteration.
class LargeIndex {
 public:
  LargeIndex() {
    std::string source =
        "identification \"bench\"\nversion \"Version:1.2.0\"\nmodel-name \"Bench\"\n";
    // The counter is wider than a WORD, which would wrap from 65535 to 0 and never end the loop.
    for (unsigned key = 1; key <= 65535; ++key) {
      source += "size " + std::to_string(key) + " 2100 2970\n";
    }
    const DddCompileResult r = DddCompile(source, "bench", "", "");
    // A failed compile or load is not reported here; the benchmarks see it only as a failed
    // lookup.
    if (r.ok) DFileLoadBytes(r.model.data(), r.model.size(), &model_, nullptr);
  }
  ~LargeIndex() {
    DFileRelease(&common_);
    DFileRelease(&model_);
  }
  DddFile model_{};
  DddFile common_{};
};

LargeIndex& Files() {
  static LargeIndex files;
  return files;
}

void BM_FindByKey(benchmark::State& state) {
  LargeIndex& f = Files();
  const WORD key = static_cast<WORD>(state.range(0));
  for (auto _ : state) {
    DddRecord* record = nullptr;
    if (DFileReadRecord(TRUE, &f.model_, &f.common_, kDddSize, key, 0, &record) != kDddOk) {
      state.SkipWithError("lookup failed");
      break;
    }
    DFreeRecord(record, kDddSize);
  }
  state.SetItemsProcessed(state.iterations());
}
// The source lists the keys in rising order, so these are the first, middle and last.
BENCHMARK(BM_FindByKey)->Arg(1)->Arg(32768)->Arg(65535);

void BM_FindByOrdinal(benchmark::State& state) {
  LargeIndex& f = Files();
  for (auto _ : state) {
    DddRecord* record = nullptr;
    if (DFileReadRecordByOrdinal(TRUE, &f.model_, &f.common_, kDddSize, 65535, &record) != kDddOk) {
      state.SkipWithError("lookup failed");
      break;
    }
    DFreeRecord(record, kDddSize);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FindByOrdinal);

}  // namespace
