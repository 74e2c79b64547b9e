// Connected-component labelling of an A4 1-bit text mask at 300 and 600 dpi:
// the pixel-image stage (RstGetLabelRectInfo, a 32-bit label per pixel) side
// by side with the run-length stage (RstGetLabelRectInfoRLE, labelled runs),
// each creating its labelling with the rectangle table and then reading
// every label line. Pages: running text rendered by Ghostscript, and the
// seeded text page of the CCITT benchmarks. Both stages read the same
// run-length lines, coded once beforehand, so only the labelling is timed.
// Reports megapixels per second and the peak heap of the stage (its label
// storage, tables and buffers), counted by the allocator.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/raster/HeapCount.h"
#include "bench/raster/codec/BenchPageNodes.h"
#include "bench/raster/codec/CcittRealPages.h"
#include "raster/segment/RstLabeling.h"
#include "raster/segment/RstLabelingRLE.h"

namespace {

enum Stage { kPixels = 0, kRuns = 1 };

// The page: 0 Ghostscript text, 1 seeded text; at `dpi`.
const ccitt_bench::Page* text_mask(int source, int dpi) {
  if (source == 0) {
    return ccitt_bench::real_page(dpi == 600 ? ccitt_bench::RealPage::kText600
                                             : ccitt_bench::RealPage::kText300);
  }
  return &ccitt_bench::page(dpi, 0);
}

void BM_Labeling(benchmark::State& state, Stage stage) {
  const ccitt_bench::Page* page =
      text_mask(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (!page) {
    state.SkipWithError("the page could not be rendered");
    return;
  }
  // The run-length lines once, then a source over them for every iteration.
  RstRead* coded = ccitt_bench::rows_source(page->width, page->rows, true);
  RstTestSource::Config config;
  coded->header(config.header);
  config.line_bytes = coded->line_bytes();
  config.lines = rst_test_read_all(coded, page->height);
  coded->end();

  std::vector<uint8_t> line(uint64_t{page->width} * 12 + 12);
  int64_t peak = 0;
  uint32_t labels = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RstRead* source = RstTestSource::create(config);
    const int64_t before = bench_heap::start();
    state.ResumeTiming();
    std::vector<RstLabelRect> rects;
    std::unique_ptr<RstRead, RstEnd> node;
    if (stage == kPixels) {
      int32_t count = 0;
      node.reset(RstGetLabelRectInfo::create(source, 255, &count, &rects));
      labels = static_cast<uint32_t>(count);
    } else {
      node.reset(RstGetLabelRectInfoRLE::create(source, &labels, &rects));
    }
    if (!node) {
      state.SkipWithError("create failed");
      return;
    }
    uint64_t bytes = 0;
    for (unsigned n; (n = node->read(line.data())) != 0;) bytes += n;
    benchmark::DoNotOptimize(bytes);
    peak = bench_heap::peak_since(before);
  }
  const double pixels = static_cast<double>(page->width) * page->height;
  state.counters["Mpx/s"] = benchmark::Counter(
      pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["labels"] = labels;
}

void Pages(benchmark::internal::Benchmark* b) {
  b->ArgNames({"ghostscript0_seeded1", "dpi"});
  for (int source : {0, 1}) {
    for (int dpi : {300, 600}) b->Args({source, dpi});
  }
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Labeling, pixels, kPixels)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Labeling, runs, kRuns)->Apply(Pages);

}  // namespace
