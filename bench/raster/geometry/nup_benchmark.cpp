// 4-up sheets of A4 pages at 600 dpi: four 1-bit pages (dense text, or the
// dithered picture, from the seeded generators of the CCITT benchmarks)
// reduced into the quarters of a blank A4 sheet by RstNup with the
// nearest-neighbour, resolution-conversion and lightness-preserving scale
// commands, as the page operations make them. Side by side with the netpbm
// pipeline that makes the same sheet from the page as a PBM file (pamscale
// to a quarter, pamcat of four quarters), its reading and writing included.
// Each of our iterations builds the composition over fresh sources and reads
// the whole sheet. Reports megapixels per second of the four input pages and
// the heap bytes the composed chain holds (no sheet buffer: a few lines per
// scaler).
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bench/raster/codec/BenchPageNodes.h"
#include "bench/raster/geometry/BenchTool.h"
#include "raster/core/RstHeader.h"
#include "raster/geometry/RstNup.h"

namespace {

using ccitt_bench::Page;
using ccitt_bench::page;

enum Method { kNearest = 0, kRescon = 1, kMinLightness = 2 };

std::unique_ptr<RstScale::ScaleCommand> command_of(Method method) {
  switch (method) {
    case kRescon:
      return std::make_unique<RstScale::Rescon>();
    case kMinLightness:
      return std::make_unique<RstScale::MinLightness>();
    default:
      return std::make_unique<RstScale::NearestNeighbor>();
  }
}

struct Inputs {
  RstRead* sheet;
  std::vector<RstRead*> sources;
};

// A blank sheet and four fresh sources of the page (copies of its rows).
Inputs inputs_of(const Page& p, const ccitt_bench::Rows& blank) {
  Inputs in{ccitt_bench::rows_source(p.width, blank), {}};
  for (int k = 0; k < 4; ++k) in.sources.push_back(ccitt_bench::rows_source(p.width, p.rows));
  return in;
}

void BM_Ours(benchmark::State& state, Method method) {
  const Page& p = page(600, static_cast<int>(state.range(0)));
  const ccitt_bench::Rows blank(p.height, std::vector<uint8_t>((p.width + 7) / 8, 0));
  const std::unique_ptr<RstScale::ScaleCommand> command = command_of(method);
  RstNupSpacing spacing;
  RstNupOption::init_spacing(&spacing, 0, 0, 0, 0, 0, 0);
  size_t held = 0;
  uint64_t bytes = 0;
  for (auto _ : state) {
    // Copying the pages into the sources is not the composition's work.
    state.PauseTiming();
    Inputs in = inputs_of(p, blank);
    const size_t before = mallinfo2().uordblks;
    state.ResumeTiming();
    std::unique_ptr<RstRead, RstEnd> chain(
        RstNup::create(in.sheet, &in.sources, 2, 2, &spacing, command.get()));
    held = mallinfo2().uordblks - before;
    if (!chain) {
      in.sheet->end();
      for (RstRead* s : in.sources) s->end();
      state.SkipWithError("create failed");
      return;
    }
    std::vector<uint8_t> line(chain->line_bytes());
    bytes = ccitt_bench::drain(chain.get(), line);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * 4 * uint64_t{p.width} * p.height);
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["sheet_bytes"] = static_cast<double>(bytes);
}

// pamscale to a quarter, then pamcat of four quarters, in their own
// processes.
void BM_Netpbm(benchmark::State& state) {
  const Page& p = page(600, static_cast<int>(state.range(0)));
  const std::string quarter = "OUT.q";
  const std::string command = "pamscale -filter=point -width=" + std::to_string(p.width / 2) +
                              " -height=" + std::to_string(p.height / 2) + " IN > " + quarter +
                              " 2>/dev/null && " + "pamcat -leftright " + quarter + " " + quarter +
                              " > OUT.r && " + "pamcat -topbottom OUT.r OUT.r > OUT && rm -f " +
                              quarter + " OUT.r";
  bench_tool::time_command(state, RstTestPnm::pbm(p.width, p.rows), command,
                           4 * uint64_t{p.width} * p.height);
}

void Pages(benchmark::internal::Benchmark* b) {
  b->ArgName("page");
  for (int kind : {0, 1}) b->Arg(kind);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Page 0: text; 1: dithered picture.
BENCHMARK_CAPTURE(BM_Ours, NearestNeighbor, kNearest)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Ours, Rescon, kRescon)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Ours, MinLightness, kMinLightness)->Apply(Pages);
BENCHMARK(BM_Netpbm)->Apply(Pages);

}  // namespace
