// Reading a Group 4 TIFF page line by line: the A4 600 dpi text and dithered
// pages as one-strip files in memory (coded by libtiff), read through
// RstReadTIFF::create, side by side with libtiff's TIFFReadScanline and
// TIFFReadEncodedStrip on the same bytes; megapixels per second, and our
// time over libtiff's whole-strip read as vs_strip. The
// counter peak_heap is the most heap a reader holds at once while it reads
// the page (taken in an untimed pass, sampled after every line).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "bench/raster/ThreadCpuTime.h"
#include "bench/raster/codec/CcittBenchPages.h"
#include "bench/raster/codec/LibtiffMemFile.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstRead.h"
#include "raster/readers/RstReadTIFF.h"

namespace {

constexpr int kDpi = 600;

// A page as a one-strip Group 4 TIFF file.
LibtiffMemFile& file(int kind) {
  static std::map<int, LibtiffMemFile> cache;
  LibtiffMemFile& f = cache[kind];
  if (!f.data.empty()) return f;
  TIFFSetWarningHandler(nullptr);
  TIFF* t = f.open("w");
  std::vector<uint8_t> row;
  libtiff_write_bilevel_page(t, ccitt_bench::page(kDpi, kind), COMPRESSION_CCITTFAX4, row);
  TIFFClose(t);
  return f;
}

size_t heap_in_use() { return mallinfo2().uordblks; }

// Heap held at most while `read_page` runs, above what was held before;
// `read_page` calls its argument after every line.
template <class ReadPage>
double peak_heap(ReadPage read_page) {
  const size_t base = heap_in_use();
  size_t peak = base;
  read_page([&] { peak = std::max(peak, heap_in_use()); });
  return static_cast<double>(peak - base);
}

template <class Sample>
void read_ours(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& line, Sample sample) {
  ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(bytes.size()));
  std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
  line.resize(reader->line_bytes());
  while (reader->read(line.data()) != 0) sample();
  benchmark::DoNotOptimize(line.data());
}

// The whole strip at once into `strip`: libtiff's fastest road, which holds
// the page.
template <class Sample>
void read_strip(LibtiffMemFile& f, std::vector<uint8_t>& strip, Sample sample) {
  TIFF* t = f.open("r");
  strip.resize(TIFFStripSize(t));
  TIFFReadEncodedStrip(t, 0, strip.data(), static_cast<tmsize_t>(strip.size()));
  sample();
  benchmark::DoNotOptimize(strip.data());
  TIFFClose(t);
}

// The counter vs_strip is our time over TIFFReadEncodedStrip's for the same
// file: libtiff reads it once beside each of our passes (untimed), into a
// page buffer kept from pass to pass, and the fastest pass of each is
// compared, so that a busy machine slows both alike.
void BM_OursReadTIFF(benchmark::State& state) {
  LibtiffMemFile& f = file(static_cast<int>(state.range(0)));
  std::vector<uint8_t> line;
  double ours_best = 1e30;
  double strip_best = 1e30;
  std::vector<uint8_t> strip;
  read_strip(f, strip, [] {});  // the page buffer, and a warm-up
  for (auto _ : state) {
    const double start = thread_cpu_seconds();
    read_ours(f.data, line, [] {});
    ours_best = std::min(ours_best, thread_cpu_seconds() - start);
    state.PauseTiming();
    const double lt = thread_cpu_seconds();
    read_strip(f, strip, [] {});
    strip_best = std::min(strip_best, thread_cpu_seconds() - lt);
    state.ResumeTiming();
  }
  const ccitt_bench::Page& p = ccitt_bench::page(kDpi, static_cast<int>(state.range(0)));
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["file_bytes"] = static_cast<double>(f.data.size());
  state.counters["vs_strip"] = ours_best / strip_best;
  state.counters["peak_heap"] = peak_heap([&](auto sample) { read_ours(f.data, line, sample); });
}

template <class Sample>
void read_scanlines(LibtiffMemFile& f, std::vector<uint8_t>& row, Sample sample) {
  TIFF* t = f.open("r");
  uint32_t height = 0;
  TIFFGetField(t, TIFFTAG_IMAGELENGTH, &height);
  row.resize(TIFFScanlineSize(t));
  for (uint32_t y = 0; y < height; ++y) {
    TIFFReadScanline(t, row.data(), y, 0);
    sample();
  }
  benchmark::DoNotOptimize(row.data());
  TIFFClose(t);
}

void BM_LibtiffReadScanline(benchmark::State& state) {
  LibtiffMemFile& f = file(static_cast<int>(state.range(0)));
  std::vector<uint8_t> row;
  for (auto _ : state) read_scanlines(f, row, [] {});
  const ccitt_bench::Page& p = ccitt_bench::page(kDpi, static_cast<int>(state.range(0)));
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["peak_heap"] = peak_heap([&](auto sample) { read_scanlines(f, row, sample); });
}

void BM_LibtiffReadEncodedStrip(benchmark::State& state) {
  LibtiffMemFile& f = file(static_cast<int>(state.range(0)));
  // A page buffer for every file, as a reader of one page needs.
  for (auto _ : state) {
    std::vector<uint8_t> strip;
    read_strip(f, strip, [] {});
  }
  const ccitt_bench::Page& p = ccitt_bench::page(kDpi, static_cast<int>(state.range(0)));
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["peak_heap"] = peak_heap([&](auto sample) {
    std::vector<uint8_t> strip;
    read_strip(f, strip, sample);
  });
}

void Pages(benchmark::internal::Benchmark* b) {
  b->ArgNames({"picture"});
  b->Arg(0)->Arg(1);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OursReadTIFF)->Apply(Pages);
BENCHMARK(BM_LibtiffReadScanline)->Apply(Pages);
BENCHMARK(BM_LibtiffReadEncodedStrip)->Apply(Pages);

}  // namespace
