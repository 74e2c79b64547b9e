// The LCAI stages on a text band: the 0/255 form of 400 lines of an A4 600 dpi
// text page (4960 pixels wide, from the seeded generator of the CCITT
// benchmarks), doubled by RstLCAI_Repair and passed once through
// RstLCAI_LCCA, side by side with netpbm's pamscale doubling the same band
// as a PGM file (a 2x enlargement for speed reference, its reading and
// writing included; no independent tool computes these stages). Reports
// megapixels per second of the input band, and the bytes each stage holds,
// measured by counting the allocations it makes, for one band and for a
// band four times as high.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/raster/HeapCount.h"
#include "bench/raster/codec/CcittBenchPages.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstLCAI_LCCA.h"
#include "raster/geometry/RstLCAI_Repair.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

constexpr uint32_t kBandLines = 400;
constexpr uint32_t kBandTop = 600;  // inside the text, below the top margin

// The band as 8-bit grey rows, 0 for ink and 255 for paper, repeated
// `repeat` times down.
const Rows& band(int repeat) {
  static Rows bands[5];
  Rows& rows = bands[repeat];
  if (rows.empty()) {
    const ccitt_bench::Page& p = ccitt_bench::page(600, 0);
    for (int r = 0; r < repeat; ++r) {
      for (uint32_t y = kBandTop; y < kBandTop + kBandLines; ++y) {
        std::vector<uint8_t> row(p.width);
        for (uint32_t x = 0; x < p.width; ++x) {
          row[x] = (p.rows[y][x / 8] >> (7 - x % 8)) & 1 ? 0 : 255;
        }
        rows.push_back(std::move(row));
      }
    }
  }
  return rows;
}

RstRead* band_source(const Rows& rows) {
  RstTestSource::Config config;
  config.header =
      RstHeader(static_cast<uint32_t>(rows[0].size()), static_cast<uint32_t>(rows.size()), 8, 1,
                RstEncodeType::kRaw, RstColorType::gray());
  config.lines = rows;
  return RstTestSource::create(std::move(config));
}

using Make = RstRead* (*)(RstRead*);
RstRead* make_repair(RstRead* n) { return RstLCAI_Repair::create(n); }
RstRead* make_lcca(RstRead* n) { return RstLCAI_LCCA::create(n, 0.5f); }

// One stage over the band, read to its end at every iteration.
void BM_Stage(benchmark::State& state, Make make) {
  const int repeat = static_cast<int>(state.range(0));
  const Rows& rows = band(repeat);
  RstRead* source = band_source(rows);
  const int64_t before = bench_heap::start();
  std::unique_ptr<RstRead, RstEnd> stage(make(source));
  if (!stage) {
    state.SkipWithError("create failed");
    return;
  }
  std::vector<uint8_t> line(stage->line_bytes());
  uint64_t sum = 0;
  bool first = true;
  int64_t held = 0;
  for (auto _ : state) {
    stage->reset();
    for (unsigned n; (n = stage->read(line.data())) != 0;) sum += line[n / 2];
    benchmark::DoNotOptimize(sum);
    if (first) {
      // Everything the stage allocated, less the output line of this loop.
      held = bench_heap::peak_since(before) - static_cast<int64_t>(line.size());
      first = false;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size() * rows[0].size()));
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["lines"] = static_cast<double>(rows.size());
}

// pamscale in its own process: reads the PGM file and writes the doubled one.
void BM_Pamscale(benchmark::State& state) {
  const int repeat = static_cast<int>(state.range(0));
  const Rows& rows = band(repeat);
  char dir[] = "/tmp/lcai-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string in = std::string(dir) + "/band.pgm";
  const std::string out = std::string(dir) + "/doubled.pgm";
  RstTestPnm::pgm(static_cast<uint32_t>(rows[0].size()), rows).save(in);
  const std::string command = "pamscale -xscale 2 -yscale 2 " + in + " > " + out;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pamscale failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(rows.size() * rows[0].size()));
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

void Bands(benchmark::internal::Benchmark* b) {
  b->ArgNames({"bands"});
  b->Arg(1)->Arg(4);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_Stage, Repair, make_repair)->Apply(Bands);
BENCHMARK_CAPTURE(BM_Stage, LCCA, make_lcca)->Apply(Bands);
BENCHMARK(BM_Pamscale)->Apply(Bands);

}  // namespace
