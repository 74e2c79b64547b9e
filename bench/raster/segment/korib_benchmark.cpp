// The page segmentation on the seeded synthetic A4 page at 300 dpi of the
// segmentation test kit (strokes of 1 to 12 pixels on white, on light boxes
// and on dark fills, photo blocks, rules): the white background in strips of
// 256 rows and as one whole-page strip, and the coloured background in
// strips of 512 rows overlapping by 75. Each run builds the mask over a
// fresh page source (made outside the timing) and reads it to its end.
// Reports pages per second and peak_heap, the most heap the segmentation
// holds at once above the page source. The stroke extractor alone is
// BM_QuabeForKORIB and BM_QuabeCore of stroke_benchmark.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/raster/HeapCount.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/segment/RstKORIB.h"
#include "raster/segment/RstMRCParam.h"
#include "raster/segment/testing/RstKORIBTesting.h"

namespace {

constexpr uint32_t kWidth = 2480, kHeight = 3508;  // A4 at 300 dpi

const rst_korib_testing::SyntheticPage& page() {
  static const rst_korib_testing::SyntheticPage p =
      rst_korib_testing::synthetic_page(kWidth, kHeight, 2024);
  return p;
}

void run(benchmark::State& state, const RstMRCParam& param) {
  const auto& p = page();
  int64_t peak = 0;
  for (auto _ : state) {
    // The page source is made outside the timing: it copies the page.
    state.PauseTiming();
    RstRead* source = rst_korib_testing::lab_source(p.lab);
    state.ResumeTiming();
    const int64_t before = bench_heap::start();
    std::unique_ptr<RstRead, RstEnd> mask(RstKORIB::create(source, &param, false));
    if (!mask) {
      state.SkipWithError("no mask");
      return;
    }
    std::vector<uint8_t> line(mask->line_bytes());
    uint32_t rows = 0;
    while (mask->read(line.data()) != 0) ++rows;
    benchmark::DoNotOptimize(rows);
    mask.reset();
    peak = std::max(peak, bench_heap::peak_since(before));
  }
  state.counters["pages_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["peak_heap"] = static_cast<double>(peak);
}

void BM_KORIBWhite(benchmark::State& state) {
  RstMRCParamWhiteBG param;
  param.strip_height = static_cast<uint32_t>(state.range(0));
  run(state, param);
}

void BM_KORIBColour(benchmark::State& state) {
  RstMRCParamColorBG param;
  param.strip_height = static_cast<uint32_t>(state.range(0));
  param.overlap = 75;
  param.dpi = 300;
  run(state, param);
}

}  // namespace

// Strip height 0 is the whole page as one strip.
BENCHMARK(BM_KORIBWhite)->ArgName("strip")->Arg(256)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_KORIBColour)->ArgName("strip")->Arg(512)->Unit(benchmark::kMillisecond);
