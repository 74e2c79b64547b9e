// MMR and MH encoding of A4 pages (200, 300 and 600 dpi; dense text and a
// dithered picture from a seeded generator), side by side with libtiff's
// Group 4 and Group 3 encoders on the same pixels. Reports megapixels per
// second and the compressed size; libtiff writes one strip, as we do.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/raster/codec/CcittBenchPages.h"
#include "bench/raster/codec/LibtiffMemFile.h"
#include "raster/codec/RstEncodeMH.h"
#include "raster/codec/RstEncodeMMR.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using ccitt_bench::Page;
using ccitt_bench::page;

// Our encoder: a raw 1-bit source, then the encoder node; every read of a
// pass goes into one reused buffer.
template <class Make>
void BM_Ours(benchmark::State& state, Make make) {
  const Page& p = page(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  RstTestSource::Config config;
  config.header =
      RstHeader(p.width, p.height, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
  config.lines = p.rows;
  std::unique_ptr<RstRead, RstEnd> node(make(RstTestSource::create(std::move(config))));
  std::vector<uint8_t> buf(node->line_bytes());
  uint64_t size = 0;
  for (auto _ : state) {
    node->reset();
    size = 0;
    for (unsigned n; (n = node->read(buf.data())) != 0;) size += n;
    benchmark::DoNotOptimize(size);
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["bytes"] = static_cast<double>(size);
}

// Header and directory of the file libtiff writes around the strip.
constexpr size_t kTiffOverhead = 8 + 2 + 10 * 12 + 4;

void BM_Libtiff(benchmark::State& state, uint16_t compression) {
  const Page& p = page(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TIFFSetWarningHandler(nullptr);
  LibtiffMemFile f;
  uint64_t size = 0;
  std::vector<uint8_t> row((p.width + 7) / 8);
  for (auto _ : state) {
    f.data.clear();
    TIFF* t = f.open("w");
    libtiff_write_bilevel_page(t, p, compression, row);
    TIFFClose(t);
    // The strip is the file less its 8-byte header and the directory.
    size = f.data.size() > kTiffOverhead ? f.data.size() - kTiffOverhead : 0;
    benchmark::DoNotOptimize(f.data.data());
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["bytes"] = static_cast<double>(size);
}

void Pages(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dpi", "picture"});
  for (int dpi : {200, 300, 600}) {
    for (int kind : {0, 1}) b->Args({dpi, kind});
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_Ours, MMR, [](RstRead* in) { return RstEncodeMMR::create(in); })->Apply(Pages);
BENCHMARK_CAPTURE(BM_Libtiff, Group4, static_cast<uint16_t>(COMPRESSION_CCITTFAX4))->Apply(Pages);
BENCHMARK_CAPTURE(BM_Ours, MH, [](RstRead* in) { return RstEncodeMH::create(in); })->Apply(Pages);
BENCHMARK_CAPTURE(BM_Libtiff, Group3, static_cast<uint16_t>(COMPRESSION_CCITTFAX3))->Apply(Pages);

}  // namespace
