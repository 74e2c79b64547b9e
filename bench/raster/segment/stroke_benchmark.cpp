// The text-stroke extractors on the seeded A4 300 dpi text page of the CCITT
// benchmarks, made 8-bit:
// - the extractor's in-image box mean at windows of 3 to 151 pixels beside
//   the plain box mean: the work per pixel stays the same whatever the
//   window (column sums and a sliding row sum);
// - the white-page extractor on the inverted gray page in strips of 512
//   rows, and the coloured-background extractor on the gray page as one
//   strip, each made over fresh sources and read to their ends.
// Reports megapixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/raster/codec/BenchPageNodes.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/filters/RstAverageFilter.h"
#include "raster/segment/RstAverageFilterForQuabe.h"
#include "raster/segment/RstQuabeCore.h"
#include "raster/segment/RstQuabeForKORIB.h"
#include "raster/segment/testing/RstQuabeTesting.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

const ccitt_bench::Page& text() { return ccitt_bench::page(300, 0); }

// The text page as 8-bit gray: `ink` on `paper`, made once per pair.
const Rows& gray_rows(bool inverted) {
  static Rows pages[2];
  Rows& rows = pages[inverted ? 1 : 0];
  if (rows.empty()) {
    const ccitt_bench::Page& p = text();
    const uint8_t ink = inverted ? 255 : 20, paper = inverted ? 0 : 235;
    rows.assign(p.height, std::vector<uint8_t>(p.width));
    for (uint32_t y = 0; y < p.height; ++y)
      for (uint32_t x = 0; x < p.width; ++x)
        rows[y][x] = (p.rows[y][x / 8] & (0x80 >> (x % 8))) ? ink : paper;
  }
  return rows;
}

RstRead* gray_source(bool inverted) {
  RstTestSource::Config config;
  config.header =
      RstHeader(text().width, text().height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  config.lines = gray_rows(inverted);
  return RstTestSource::create(std::move(config));
}

uint64_t pixels() { return uint64_t{text().width} * text().height; }

void BM_Mean(benchmark::State& state, bool in_image) {
  const uint32_t side = static_cast<uint32_t>(state.range(0));
  const RstFilterWindow window{side, side, side / 2, side / 2};
  RstRead* node = in_image ? RstAverageFilterForQuabe::create(gray_source(false), window)
                           : RstAverageFilter::create(gray_source(false), window, nullptr);
  std::unique_ptr<RstRead, RstEnd> chain(node);
  if (!node) {
    state.SkipWithError("no filter");
    return;
  }
  std::vector<uint8_t> line(node->line_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(ccitt_bench::drain(node, line));
  state.SetItemsProcessed(state.iterations() * pixels());
}

void drain_strips(benchmark::State& state, const std::vector<RstRead*>& strips) {
  if (strips.empty()) {
    state.SkipWithError("no strips");
    return;
  }
  for (RstRead* s : strips) {
    std::unique_ptr<RstRead, RstEnd> chain(s);
    std::vector<uint8_t> line(s->line_bytes());
    benchmark::DoNotOptimize(ccitt_bench::drain(s, line));
  }
}

void BM_QuabeForKORIB(benchmark::State& state) {
  for (auto _ : state) drain_strips(state, RstQuabeForKORIB::create(gray_source(true), 512, false));
  state.SetItemsProcessed(state.iterations() * pixels());
}

void BM_QuabeCore(benchmark::State& state) {
  const RstQuabeParam p = rst_quabe_param_for(300);
  for (auto _ : state) drain_strips(state, RstQuabeCore::create(gray_source(false), &p, 0));
  state.SetItemsProcessed(state.iterations() * pixels());
}

}  // namespace

BENCHMARK_CAPTURE(BM_Mean, in_image, true)
    ->Arg(3)
    ->Arg(41)
    ->Arg(113)
    ->Arg(151)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Mean, plain, false)
    ->Arg(3)
    ->Arg(41)
    ->Arg(113)
    ->Arg(151)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuabeForKORIB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuabeCore)->Unit(benchmark::kMillisecond);
