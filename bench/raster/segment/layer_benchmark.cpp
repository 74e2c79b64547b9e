// The colour layers of a mixed raster content page: RstMakeFore (16 x 16
// blocks) and RstMakeBack in its smoothed (0) and block (1) modes, on an A4
// 300 dpi ITU L*a*b* page (seeded: paper, colour patches, texture, noise)
// under the seeded text mask of the CCITT benchmarks. Each iteration makes
// the layer over fresh sources and reads it to its end. Reports pages and
// megapixels per second, and the peak heap of the layer (its buffers, tees
// and windows, counted by the allocator), at the full page height and at
// half of it: the peak follows the width, not the height.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/raster/HeapCount.h"
#include "bench/raster/codec/CcittBenchPages.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/segment/RstMakeBack.h"
#include "raster/segment/RstMakeFore.h"

namespace {

enum Layer { kFore = 0, kBackSmoothed = 1, kBackBlock = 2 };

// A seeded ITU L*a*b* page of the mask's size, made once: light paper
// (L* near 240, a* and b* near neutral) under soft colour patches, with
// fine texture and noise.
const std::vector<std::vector<uint8_t>>& lab_lines(uint32_t width, uint32_t height) {
  static std::vector<std::vector<uint8_t>> lines;
  if (lines.empty()) {
    uint32_t seed = 1;
    // A xorshift generator: -3 to 3.
    const auto noise = [&seed] {
      seed ^= seed << 13;
      seed ^= seed >> 17;
      seed ^= seed << 5;
      return static_cast<int>(seed % 7) - 3;
    };
    lines.assign(height, std::vector<uint8_t>(uint64_t{width} * 3));
    for (uint32_t y = 0; y < height; ++y) {
      uint8_t* p = lines[y].data();
      for (uint32_t x = 0; x < width; ++x, p += 3) {
        const bool patch = (x / 400 + y / 500) % 3 == 0;
        const int l = (patch ? 170 : 240) + (x * 7 + y * 3) % 9 - 4 + noise();
        p[0] = static_cast<uint8_t>(std::clamp(l, 0, 255));
        p[1] = static_cast<uint8_t>((patch ? 150 : 128) + noise());
        p[2] = static_cast<uint8_t>((patch ? 70 : 96) + noise());
      }
    }
  }
  return lines;
}

void BM_Layer(benchmark::State& state, Layer layer) {
  const ccitt_bench::Page& mask_page = ccitt_bench::page(300, 0);
  const auto& lines = lab_lines(mask_page.width, mask_page.height);
  const uint32_t height =
      static_cast<uint32_t>(state.range(0)) == 0 ? mask_page.height : mask_page.height / 2;
  if (lines.size() < height || lines.empty() || lines[0].size() != uint64_t{mask_page.width} * 3) {
    state.SkipWithError("the page could not be made");
    return;
  }
  RstTestSource::Config page;
  page.header =
      RstHeader(mask_page.width, height, 8, 3, RstEncodeType::kRaw, RstColorType::itu_lab());
  page.lines.assign(lines.begin(), lines.begin() + height);
  RstTestSource::Config mask;
  mask.header =
      RstHeader(mask_page.width, height, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
  mask.lines.assign(mask_page.rows.begin(), mask_page.rows.begin() + height);

  std::vector<uint8_t> line(uint64_t{mask_page.width} * 3 + 16);
  int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RstRead* page_source = RstTestSource::create(page);
    RstRead* mask_source = RstTestSource::create(mask);
    const int64_t before = bench_heap::start();
    state.ResumeTiming();
    std::unique_ptr<RstRead, RstEnd> node(
        layer == kFore
            ? RstMakeFore::create(page_source, mask_source, 4)
            : RstMakeBack::create(page_source, mask_source, layer == kBackBlock ? 1 : 0));
    if (!node) {
      state.SkipWithError("create failed");
      return;
    }
    uint64_t bytes = 0;
    for (unsigned n; (n = node->read(line.data())) != 0;) bytes += n;
    benchmark::DoNotOptimize(bytes);
    peak = bench_heap::peak_since(before);
  }
  const double pixels = static_cast<double>(mask_page.width) * height;
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["Mpx/s"] = benchmark::Counter(
      pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
}

void Heights(benchmark::internal::Benchmark* b) {
  b->ArgNames({"full0_half1"});
  b->Arg(0)->Arg(1);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Layer, fore, kFore)->Apply(Heights);
BENCHMARK_CAPTURE(BM_Layer, back_smoothed, kBackSmoothed)->Apply(Heights);
BENCHMARK_CAPTURE(BM_Layer, back_block, kBackBlock)->Apply(Heights);

}  // namespace
