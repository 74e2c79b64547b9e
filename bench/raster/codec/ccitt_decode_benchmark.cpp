// MMR decoding of the A4 test pages (200, 300 and 600 dpi; dense text and a
// dithered picture), side by side with libtiff's Group 4 decoder on the same
// data: one strip per page, coded by libtiff. Ours is measured to run lists
// (what the decoder node delivers) and on to packed pixels (what libtiff
// delivers); megapixels per second.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "bench/raster/codec/CcittBenchPages.h"
#include "bench/raster/codec/LibtiffMemFile.h"
#include "raster/codec/RstCCITTDecoder.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstMemoryCodeSource.h"

namespace {

// A page as a one-strip Group 4 TIFF, and that strip.
struct Coded {
  LibtiffMemFile file;
  std::vector<uint8_t> strip;
};

const Coded& coded(int dpi, int kind) {
  static std::map<std::pair<int, int>, Coded> cache;
  Coded& c = cache[{dpi, kind}];
  if (!c.strip.empty()) return c;
  const ccitt_bench::Page& p = ccitt_bench::page(dpi, kind);
  TIFFSetWarningHandler(nullptr);
  TIFF* t = c.file.open("w");
  std::vector<uint8_t> row;
  libtiff_write_bilevel_page(t, p, COMPRESSION_CCITTFAX4, row);
  TIFFClose(t);
  TIFF* r = c.file.open("r");
  c.strip.resize(TIFFRawStripSize(r, 0));
  TIFFReadRawStrip(r, 0, c.strip.data(), static_cast<tsize_t>(c.strip.size()));
  TIFFClose(r);
  return c;
}

void BM_OursMMR(benchmark::State& state, bool to_pixels) {
  const int dpi = static_cast<int>(state.range(0)), kind = static_cast<int>(state.range(1));
  const ccitt_bench::Page& p = ccitt_bench::page(dpi, kind);
  const Coded& c = coded(dpi, kind);
  std::vector<int32_t> runs(rle_line_bytes(p.width) / 4);
  std::vector<uint8_t> row((p.width + 7) / 8);
  bool exact = true;
  for (auto _ : state) {
    RstMemoryCodeSource source(c.strip.data(), c.strip.size(), 8192);
    RstCCITTDecoder decoder(RstCCITTDecoder::Scheme::kMMR, {}, p.width, p.height);
    decoder.init(&source, 8192);
    for (uint32_t y = 0; y < p.height; ++y) {
      const uint32_t bytes = decoder.decode(runs.data());
      if (to_pixels) {
        std::memset(row.data(), 0, row.size());
        RstDecodeRLE::fill_line(runs.data(), bytes, p.width, row.data());
        benchmark::DoNotOptimize(row.data());
      }
      benchmark::DoNotOptimize(runs.data());
    }
    if (to_pixels) exact = exact && row == p.rows[p.height - 1];
  }
  if (!exact) state.SkipWithError("decoded page differs");
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["coded_bytes"] = static_cast<double>(c.strip.size());
}

void BM_LibtiffG4(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0)), kind = static_cast<int>(state.range(1));
  const ccitt_bench::Page& p = ccitt_bench::page(dpi, kind);
  Coded& c = const_cast<Coded&>(coded(dpi, kind));
  std::vector<uint8_t> row((p.width + 7) / 8);
  for (auto _ : state) {
    TIFF* t = c.file.open("r");
    for (uint32_t y = 0; y < p.height; ++y) {
      TIFFReadScanline(t, row.data(), y, 0);
      benchmark::DoNotOptimize(row.data());
    }
    TIFFClose(t);
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["coded_bytes"] = static_cast<double>(c.strip.size());
}

void Pages(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dpi", "picture"});
  for (int dpi : {200, 300, 600}) {
    for (int kind : {0, 1}) b->Args({dpi, kind});
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_OursMMR, runs, false)->Apply(Pages);
BENCHMARK_CAPTURE(BM_OursMMR, pixels, true)->Apply(Pages);
BENCHMARK(BM_LibtiffG4)->Apply(Pages);

}  // namespace
