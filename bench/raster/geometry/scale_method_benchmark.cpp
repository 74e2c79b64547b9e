// The band-to-page scaling of the page operations, one chain per band as
// they build it (rst_scale_by_method), on 1-bit A4 text pages from the
// seeded generator of the CCITT benchmarks: 300 to 600 dpi in bands of 128
// lines and 600 to 400 dpi in bands of 192 lines, for each value of the
// scaling-method field (0 nearest neighbour, 1 resolution conversion, 2 LCAI
// enlargement or lightness-preserving reduction). Side by side with a
// netpbm pipeline doing the same work on the whole page as a PBM file
// (pamscale, then pamditherbw -fs back to 1 bit), its reading and writing
// included. Reports megapixels per second of the source page, and the heap
// bytes the chain of one band holds.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/raster/codec/BenchPageNodes.h"
#include "bench/raster/geometry/BenchTool.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/geometry/RstScaleMethod.h"

namespace {

using ccitt_bench::Page;
using ccitt_bench::Rows;

struct Conversion {
  int from_dpi;
  int to_dpi;
  uint32_t band_lines;
};

constexpr Conversion kUp{300, 600, 128};
constexpr Conversion kDown{600, 400, 192};

uint32_t scaled(uint32_t size, const Conversion& c) {
  return static_cast<uint32_t>(uint64_t{size} * c.to_dpi / c.from_dpi);
}

// The page's bands, each its own rows.
std::vector<Rows> bands(const Page& p, uint32_t lines) {
  std::vector<Rows> out;
  for (uint32_t y = 0; y < p.height; y += lines) {
    const uint32_t end = std::min(p.height, y + lines);
    out.emplace_back(p.rows.begin() + y, p.rows.begin() + end);
  }
  return out;
}

void BM_Bands(benchmark::State& state, Conversion c) {
  const int method = static_cast<int>(state.range(0));
  const Page& p = ccitt_bench::page(c.from_dpi, 0);
  const std::vector<Rows> parts = bands(p, c.band_lines);
  const auto width = static_cast<int>(scaled(p.width, c));
  std::vector<uint8_t> line((scaled(p.width, c) + 7) / 8 + 64);
  size_t held = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (const Rows& band : parts) {
      RstRead* source = ccitt_bench::rows_source(p.width, band);
      const size_t before = mallinfo2().uordblks;
      RstRead* chain =
          rst_scale_by_method(source, width, scaled(static_cast<uint32_t>(band.size()), c), method);
      if (!chain) {
        source->end();
        state.SkipWithError("create failed");
        return;
      }
      held = std::max(held, mallinfo2().uordblks - before);
      if (line.size() < chain->line_bytes()) line.resize(chain->line_bytes());
      for (unsigned n; (n = chain->read(line.data())) != 0;) bytes += n;
      chain->end();
    }
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["band_held_bytes"] = static_cast<double>(held);
  state.counters["out_bytes"] = static_cast<double>(bytes);
}

void BM_Netpbm(benchmark::State& state, Conversion c) {
  const Page& p = ccitt_bench::page(c.from_dpi, 0);
  const std::string command = "pamscale -width=" + std::to_string(scaled(p.width, c)) +
                              " -height=" + std::to_string(scaled(p.height, c)) +
                              " IN 2>/dev/null | pamditherbw -fs > OUT 2>/dev/null";
  bench_tool::time_command(state, RstTestPnm::pbm(p.width, p.rows), command,
                           uint64_t{p.width} * p.height);
}

void Methods(benchmark::internal::Benchmark* b) {
  b->ArgName("method");
  for (int method : {0, 1, 2}) b->Arg(method);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void Page(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); }

BENCHMARK_CAPTURE(BM_Bands, Page300to600, kUp)->Apply(Methods);
BENCHMARK_CAPTURE(BM_Netpbm, PamscaleDither300to600, kUp)->Apply(Page);
BENCHMARK_CAPTURE(BM_Bands, Page600to400, kDown)->Apply(Methods);
BENCHMARK_CAPTURE(BM_Netpbm, PamscaleDither600to400, kDown)->Apply(Page);

}  // namespace
