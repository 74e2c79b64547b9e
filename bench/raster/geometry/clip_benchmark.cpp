// Clipping an A4 600 dpi 1-bit page (dense text and a dithered picture from
// the seeded generators of the CCITT benchmarks) at x = 3 (bit shifts) and
// x = 8 (byte copies), raw lines and run-length lines, side by side with
// netpbm's pamcut on the same page as a PBM file, its reading and writing
// included. Reports megapixels per second of the input page, and the bytes
// each clip holds (one input line, whatever the page height).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/raster/codec/BenchPageNodes.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstClip.h"

namespace {

using ccitt_bench::Page;
using ccitt_bench::page;

constexpr int kDpi = 600;
constexpr uint32_t kMargin = 64;  // kept rectangle: x .. width - 64, 64 .. height - 64

// The page as raw lines, or as run-length lines made once beforehand.
RstRead* page_source(const Page& p, bool run_length) {
  return ccitt_bench::rows_source(p.width, p.rows, run_length);
}

void BM_Ours(benchmark::State& state, bool run_length) {
  const Page& p = page(kDpi, static_cast<int>(state.range(1)));
  const auto x = static_cast<uint32_t>(state.range(0));
  RstRead* source = page_source(p, run_length);
  const unsigned held = source->line_bytes();
  std::unique_ptr<RstRead, RstEnd> clip(
      RstClip::create(source, x, kMargin, p.width - x - kMargin, p.height - 2 * kMargin));
  std::vector<uint8_t> line(clip->line_bytes());
  uint64_t bytes = 0;
  for (auto _ : state) {
    clip->reset();
    bytes = 0;
    for (unsigned n; (n = clip->read(line.data())) != 0;) bytes += n;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["held_bytes"] = held;
  state.counters["out_bytes"] = static_cast<double>(bytes);
}

// The source alone, read line by line: what any stage over it pays before
// its own work.
void BM_Source(benchmark::State& state, bool run_length) {
  const Page& p = page(kDpi, static_cast<int>(state.range(1)));
  std::unique_ptr<RstRead, RstEnd> source(page_source(p, run_length));
  std::vector<uint8_t> line(source->line_bytes());
  uint64_t bytes = 0;
  for (auto _ : state) {
    source->reset();
    bytes = 0;
    for (unsigned n; (n = source->read(line.data())) != 0;) bytes += n;
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["in_bytes"] = static_cast<double>(bytes);
}

// pamcut in its own process: reads the PBM file and writes the cut one.
void BM_Pamcut(benchmark::State& state) {
  const Page& p = page(kDpi, static_cast<int>(state.range(1)));
  const auto x = static_cast<uint32_t>(state.range(0));
  char dir[] = "/tmp/clip-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string in = std::string(dir) + "/page.pbm";
  const std::string out = std::string(dir) + "/cut.pbm";
  RstTestPnm::pbm(p.width, p.rows).save(in);
  const std::string command = "pamcut -left " + std::to_string(x) + " -top " +
                              std::to_string(kMargin) + " -width " +
                              std::to_string(p.width - x - kMargin) + " -height " +
                              std::to_string(p.height - 2 * kMargin) + " " + in + " > " + out;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pamcut failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

void Clips(benchmark::internal::Benchmark* b) {
  b->ArgNames({"x", "picture"});
  for (int kind : {0, 1}) {
    for (int x : {3, 8}) b->Args({x, kind});
  }
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Ours, Raw, false)->Apply(Clips);
BENCHMARK_CAPTURE(BM_Ours, RunLength, true)->Apply(Clips);
BENCHMARK(BM_Pamcut)->Apply(Clips);
BENCHMARK_CAPTURE(BM_Source, Raw, false)->Apply(Clips);
BENCHMARK_CAPTURE(BM_Source, RunLength, true)->Apply(Clips);

}  // namespace
