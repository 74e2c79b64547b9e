// Band scaling of A4 1-bit pages (dense text and a dithered picture from the
// seeded generators of the CCITT benchmarks) to a new resolution: 300 to 600
// dpi and 600 to 400 dpi with nearest neighbour, and 600 to 300 dpi with OR,
// each on raw lines and on run-length lines (encoded once beforehand). Side
// by side with netpbm's pamscale -filter=point and, for the doubling,
// pamenlarge, on the same page as a PBM file, their reading and writing
// included. Reports megapixels per second of the input page and the heap
// bytes the scaler chain holds (a few lines, whatever the page height).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/raster/codec/BenchPageNodes.h"
#include "bench/raster/geometry/BenchTool.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/geometry/RstScaleHeight0D.h"
#include "raster/geometry/RstScaleHeightOR.h"
#include "raster/geometry/RstScaleRLE.h"
#include "raster/geometry/RstScaleWidthNN.h"
#include "raster/geometry/RstScaleWidthOR.h"

namespace {

using ccitt_bench::Page;
using ccitt_bench::page;

struct Conversion {
  int from_dpi;
  int to_dpi;
  bool use_or;  // OR reduction, else nearest neighbour
};

constexpr Conversion kUp{300, 600, false};
constexpr Conversion kDown{600, 400, false};
constexpr Conversion kHalfOr{600, 300, true};

uint32_t scaled(uint32_t size, const Conversion& c) {
  return static_cast<uint32_t>(uint64_t{size} * c.to_dpi / c.from_dpi);
}

// The scaler chain over `source`, as the page operations build it: a height
// reduction before the width scaler, an enlargement after it.
RstRead* scale(RstRead* source, const Conversion& c, bool run_length) {
  const RstHeader h(*source);
  const auto w = static_cast<int>(scaled(h.width, c));
  const uint32_t ht = scaled(h.height, c);
  if (run_length) {
    return c.use_or ? RstScaleRLEOR::create(source, w, ht) : RstScaleRLENN::create(source, w, ht);
  }
  if (c.use_or) return RstScaleWidthOR::create(RstScaleHeightOR::create(source, ht), w);
  if (ht < h.height) return RstScaleWidthNN::create(rst_scale_height_nn(source, ht), w);
  return rst_scale_height_nn(RstScaleWidthNN::create(source, w), ht);
}

void BM_Ours(benchmark::State& state, Conversion c, bool run_length) {
  const Page& p = page(c.from_dpi, static_cast<int>(state.range(0)));
  RstRead* source = ccitt_bench::rows_source(p.width, p.rows, run_length);
  bench_tool::time_chain(
      state,
      [&] {
        RstRead* chain = scale(source, c, run_length);
        if (!chain) source->end();
        return chain;
      },
      uint64_t{p.width} * p.height);
}

// A netpbm tool in its own process on the page as a PBM file.
void BM_Netpbm(benchmark::State& state, Conversion c, bool enlarge) {
  const Page& p = page(c.from_dpi, static_cast<int>(state.range(0)));
  const std::string command =
      enlarge ? "pamenlarge -scale=" + std::to_string(c.to_dpi / c.from_dpi) + " IN > OUT"
              : "pamscale -filter=point -width=" + std::to_string(scaled(p.width, c)) +
                    " -height=" + std::to_string(scaled(p.height, c)) + " IN > OUT 2>/dev/null";
  bench_tool::time_command(state, RstTestPnm::pbm(p.width, p.rows), command,
                           uint64_t{p.width} * p.height);
}

void Pages(benchmark::internal::Benchmark* b) {
  b->ArgName("page");
  for (int kind : {0, 1}) b->Arg(kind);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Page 0: text; 1: dithered picture.
BENCHMARK_CAPTURE(BM_Ours, NN300to600, kUp, false)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Ours, NN300to600RunLength, kUp, true)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Netpbm, PamscalePoint300to600, kUp, false)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Netpbm, Pamenlarge300to600, kUp, true)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Ours, NN600to400, kDown, false)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Ours, NN600to400RunLength, kDown, true)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Netpbm, PamscalePoint600to400, kDown, false)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Ours, OR600to300, kHalfOr, false)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Ours, OR600to300RunLength, kHalfOr, true)->Apply(Pages);
BENCHMARK_CAPTURE(BM_Netpbm, PamscalePoint600to300, kHalfOr, false)->Apply(Pages);

}  // namespace
