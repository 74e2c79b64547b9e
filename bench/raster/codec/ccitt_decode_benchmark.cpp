// CCITT decoding side by side with libtiff's decoders on the same data, in
// megapixels per second. Pages: the seeded A4 pages of CcittBenchPages.h
// (MMR only), and the real pages of CcittRealPages.h (text at 600 and 300
// dpi, ordered and error-diffused dithers at 600 dpi, a fax page), each coded
// by libtiff as one strip in MMR (Group 4), MR (Group 3 2-D) and MH (Group 3
// 1-D). Ours is measured to run lists (what the decoder node delivers) and on
// to packed pixels (what libtiff delivers); on the real pages `vs_libtiff` is
// our time over libtiff's time (thread CPU time) for the same page and
// scheme: libtiff decodes the strip once beside each of our passes, and the
// fastest pass of each is compared, so that a busy machine slows both alike.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <tuple>
#include <vector>

#include "bench/raster/ThreadCpuTime.h"
#include "bench/raster/codec/CcittBenchPages.h"
#include "bench/raster/codec/CcittRealPages.h"
#include "bench/raster/codec/LibtiffMemFile.h"
#include "raster/codec/RstCCITTDecoder.h"
#include "raster/codec/RstDecodeRLE.h"
#include "raster/codec/RstMemoryCodeSource.h"

namespace {

using Scheme = RstCCITTDecoder::Scheme;
using ccitt_bench::Page;

// A page as a one-strip TIFF coded by libtiff, and that strip.
struct Coded {
  LibtiffMemFile file;
  std::vector<uint8_t> strip;
};

int compression_of(Scheme s) {
  return s == Scheme::kMMR ? COMPRESSION_CCITTFAX4 : COMPRESSION_CCITTFAX3;
}

Coded code_page(const Page& p, Scheme scheme) {
  Coded c;
  TIFFSetWarningHandler(nullptr);
  TIFF* t = c.file.open("w");
  std::vector<uint8_t> row;
  TIFFSetField(t, TIFFTAG_COMPRESSION, compression_of(scheme));
  if (scheme != Scheme::kMMR) {
    TIFFSetField(t, TIFFTAG_GROUP3OPTIONS, scheme == Scheme::kMR ? GROUP3OPT_2DENCODING : 0);
  }
  libtiff_write_bilevel_page(t, p, compression_of(scheme), row);
  TIFFClose(t);
  TIFF* r = c.file.open("r");
  c.strip.resize(TIFFRawStripSize(r, 0));
  TIFFReadRawStrip(r, 0, c.strip.data(), static_cast<tsize_t>(c.strip.size()));
  TIFFClose(r);
  return c;
}

// Decodes the strip with ours, to run lists or on into `pixels` (the page's
// packed rows one after another). False when a line came with a warning.
bool decode_ours(const Page& p, const Coded& c, Scheme scheme, std::vector<int32_t>& runs,
                 uint8_t* pixels) {
  RstMemoryCodeSource source(c.strip.data(), c.strip.size(), 8192);
  RstCCITTDecoder decoder(scheme, {}, p.width, p.height);
  if (!decoder.init(&source, 8192)) return false;
  const size_t row_bytes = (p.width + 7) / 8;
  bool clean = true;
  for (uint32_t y = 0; y < p.height; ++y) {
    const uint32_t bytes = decoder.decode(runs.data());
    clean = clean && decoder.report_count() == 0;
    if (pixels != nullptr) {
      uint8_t* row = pixels + y * row_bytes;
      std::memset(row, 0, row_bytes);
      RstDecodeRLE::fill_line(runs.data(), bytes, p.width, row);
    }
    benchmark::DoNotOptimize(runs.data());
  }
  return clean;
}

bool same_pixels(const Page& p, const std::vector<uint8_t>& pixels) {
  const size_t row_bytes = (p.width + 7) / 8;
  for (uint32_t y = 0; y < p.height; ++y) {
    if (std::memcmp(pixels.data() + y * row_bytes, p.rows[y].data(), row_bytes) != 0) return false;
  }
  return true;
}

// --- Seeded pages, MMR ----------------------------------------------------

const Coded& seeded_coded(int dpi, int kind) {
  static std::map<std::pair<int, int>, Coded> cache;
  auto it = cache.find({dpi, kind});
  if (it == cache.end()) {
    it = cache
             .emplace(std::make_pair(dpi, kind),
                      code_page(ccitt_bench::page(dpi, kind), Scheme::kMMR))
             .first;
  }
  return it->second;
}

void BM_OursMMR(benchmark::State& state, bool to_pixels) {
  const int dpi = static_cast<int>(state.range(0)), kind = static_cast<int>(state.range(1));
  const Page& p = ccitt_bench::page(dpi, kind);
  const Coded& c = seeded_coded(dpi, kind);
  std::vector<int32_t> runs(rle_line_bytes(p.width) / 4);
  std::vector<uint8_t> pixels(to_pixels ? (p.width + 7) / 8 * size_t{p.height} : 0);
  for (auto _ : state) decode_ours(p, c, Scheme::kMMR, runs, to_pixels ? pixels.data() : nullptr);
  if (to_pixels && !same_pixels(p, pixels)) state.SkipWithError("decoded page differs");
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["coded_bytes"] = static_cast<double>(c.strip.size());
}

void BM_LibtiffG4(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0)), kind = static_cast<int>(state.range(1));
  const Page& p = ccitt_bench::page(dpi, kind);
  Coded& c = const_cast<Coded&>(seeded_coded(dpi, kind));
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

void SeededPages(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dpi", "picture"});
  for (int dpi : {200, 300, 600}) {
    for (int kind : {0, 1}) b->Args({dpi, kind});
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_OursMMR, runs, false)->Apply(SeededPages);
BENCHMARK_CAPTURE(BM_OursMMR, pixels, true)->Apply(SeededPages);
BENCHMARK(BM_LibtiffG4)->Apply(SeededPages);

// --- Real pages, MMR, MR and MH ---------------------------------------------

struct RealCase {
  const Page* page = nullptr;
  Coded coded;
};

RealCase& real_case(int page, int scheme) {
  static std::map<std::pair<int, int>, RealCase> cache;
  RealCase& r = cache[{page, scheme}];
  if (r.page == nullptr) {
    r.page = ccitt_bench::real_page(static_cast<ccitt_bench::RealPage>(page));
    if (r.page != nullptr) r.coded = code_page(*r.page, static_cast<Scheme>(scheme));
  }
  return r;
}

// libtiff's decode of the one strip into a whole page buffer.
bool libtiff_decode(TIFF* t, std::vector<uint8_t>& pixels) {
  return TIFFReadEncodedStrip(t, 0, pixels.data(), static_cast<tmsize_t>(pixels.size())) ==
         static_cast<tmsize_t>(pixels.size());
}

void BM_OursReal(benchmark::State& state, bool to_pixels) {
  RealCase& r = real_case(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (r.page == nullptr) {
    state.SkipWithError("page could not be made (gs, pamditherbw)");
    return;
  }
  const Page& p = *r.page;
  const Scheme scheme = static_cast<Scheme>(state.range(1));
  std::vector<int32_t> runs(rle_line_bytes(p.width) / 4);
  std::vector<uint8_t> pixels(to_pixels ? (p.width + 7) / 8 * size_t{p.height} : 0);
  std::vector<uint8_t> theirs((p.width + 7) / 8 * size_t{p.height});
  TIFF* t = r.coded.file.open("r");
  libtiff_decode(t, theirs);  // warm up
  bool clean = true;
  double ours_best = 1e30;
  double libtiff_best = 1e30;
  for (auto _ : state) {
    const double start = thread_cpu_seconds();
    clean = decode_ours(p, r.coded, scheme, runs, to_pixels ? pixels.data() : nullptr) && clean;
    ours_best = std::min(ours_best, thread_cpu_seconds() - start);
    state.PauseTiming();
    const double lt = thread_cpu_seconds();
    libtiff_decode(t, theirs);
    libtiff_best = std::min(libtiff_best, thread_cpu_seconds() - lt);
    state.ResumeTiming();
  }
  TIFFClose(t);
  if (!clean) state.SkipWithError("a line was reported damaged");
  if (to_pixels && !same_pixels(p, pixels)) state.SkipWithError("decoded page differs");
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["coded_bytes"] = static_cast<double>(r.coded.strip.size());
  state.counters["vs_libtiff"] = ours_best / libtiff_best;
}

void BM_LibtiffReal(benchmark::State& state) {
  RealCase& r = real_case(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  if (r.page == nullptr) {
    state.SkipWithError("page could not be made (gs, pamditherbw)");
    return;
  }
  const Page& p = *r.page;
  std::vector<uint8_t> pixels((p.width + 7) / 8 * size_t{p.height});
  TIFF* t = r.coded.file.open("r");
  bool ok = true;
  for (auto _ : state) ok = libtiff_decode(t, pixels) && ok;
  TIFFClose(t);
  if (!ok || !same_pixels(p, pixels)) state.SkipWithError("libtiff decoded another page");
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["coded_bytes"] = static_cast<double>(r.coded.strip.size());
}

void RealPages(benchmark::internal::Benchmark* b) {
  b->ArgNames({"page", "scheme"});
  // scheme: 0 MH, 1 MR, 2 MMR (RstCCITTDecoder::Scheme)
  for (int page = 0; page < ccitt_bench::kRealPages; ++page) {
    for (Scheme s : {Scheme::kMMR, Scheme::kMR, Scheme::kMH}) b->Args({page, static_cast<int>(s)});
  }
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_OursReal, runs, false)->Apply(RealPages);
BENCHMARK_CAPTURE(BM_OursReal, pixels, true)->Apply(RealPages);
BENCHMARK(BM_LibtiffReal)->Apply(RealPages);

}  // namespace
