// TIFF LZW decoding, strip by strip in 64-row strips, beside libtiff's LZW
// decoder on the same strips in the same run: the A4 600 dpi text page
// (1 bit, rendered by Ghostscript) and a seeded photograph-like A4 300 dpi
// RGB page. Bytes per second are decoded bytes.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/raster/PhotoPage.h"
#include "bench/raster/codec/CcittRealPages.h"
#include "bench/raster/codec/LibtiffMemFile.h"
#include "raster/codec/LiranoStream.h"
#include "raster/codec/RstLZWDecoder.h"
#include "raster/core/ByteArrayInputStorage.h"

namespace {

// Times LZW decoding of the same strips by two decoders. On first use, page has build encode a
// page into a TIFF in memory and copy out its raw strips; later calls return the kept result.
// BM_OursLZW feeds those copies to a new decoder per strip, whereas BM_LibtiffLZW decodes them
// from the TIFF itself, opened once before timing. Both count the decoded bytes, not the
// compressed ones.
constexpr uint32_t kRowsPerStrip = 64;

struct LZWPage {
  // Set as the last step of build, so true means the file was written, reopened and all its strips
  // were copied; the benchmarks test it before using the page.
  bool ok = false;
  uint32_t width = 0, height = 0;
  uint32_t line_bytes = 0;
  LibtiffMemFile file;
  std::vector<std::vector<uint8_t>> strips;  // the raw LZW strips
};

// Writes the page through libtiff's LZW encoder, then takes its strips out.
template <class RowOf>
void build(LZWPage& p, uint32_t bits, uint32_t samples, RowOf row_of) {
  // Width, height and line_bytes must be filled in by the caller beforehand, as the tags and the
  // row copies rely on them.
  TIFF* t = p.file.open("w");
  if (!t) return;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISWHITE);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, kRowsPerStrip);
  std::vector<uint8_t> row(p.line_bytes);
  for (uint32_t y = 0; y < p.height; ++y) {
    std::memcpy(row.data(), row_of(y), p.line_bytes);
    TIFFWriteScanline(t, row.data(), y, 0);
  }
  // Closing writes out the last strip and the directory, which the reopening for reading depends
  // on.
  TIFFClose(t);
  t = p.file.open("r");
  if (!t) return;
  const tstrip_t n = TIFFNumberOfStrips(t);
  for (tstrip_t s = 0; s < n; ++s) {
    std::vector<uint8_t> raw(TIFFRawStripSize(t, s));
    if (TIFFReadRawStrip(t, s, raw.data(), tmsize_t(raw.size())) < 0) return;
    p.strips.push_back(std::move(raw));
  }
  TIFFClose(t);
  p.ok = true;
}

// The argument must be 0 or 1, as it indexes both this table and kNames. The slot is filled before
// the page is built, so a page that could not be made is remembered with ok false and not tried
// again.
const LZWPage& page(int which) {
  static std::unique_ptr<LZWPage> pages[2];
  std::unique_ptr<LZWPage>& slot = pages[which];
  if (slot) return *slot;
  slot = std::make_unique<LZWPage>();
  LZWPage& p = *slot;
  if (which == 0) {
    const ccitt_bench::Page* text = ccitt_bench::real_page(ccitt_bench::RealPage::kText600);
    if (!text) return p;
    p.width = text->width;
    p.height = text->height;
    p.line_bytes = (p.width + 7) / 8;
    build(p, 1, 1, [&](uint32_t y) { return text->rows[y].data(); });
  } else {
    const bench_pages::RgbPage& photo = bench_pages::photo_page(300);
    p.width = photo.width;
    p.height = photo.height;
    p.line_bytes = p.width * 3;
    build(p, 8, 3, [&](uint32_t y) { return photo.row(y); });
  }
  return p;
}

const char* kNames[] = {"text600", "photo_rgb300"};

void BM_OursLZW(benchmark::State& state) {
  const LZWPage& p = page(int(state.range(0)));
  if (!p.ok) return state.SkipWithError("the page could not be made");
  state.SetLabel(kNames[state.range(0)]);
  std::vector<uint8_t> line(p.line_bytes);
  for (auto _ : state) {
    uint32_t top = 0;
    for (const auto& strip : p.strips) {
      // The last strip may be shorter: at 3508 rows, 54 full strips cover 3456 and the 55th has
      // min(64, 52) = 52 rows.
      const uint32_t rows = std::min(kRowsPerStrip, p.height - top);
      ByteArrayInputStorage storage(strip.data(), int64_t(strip.size()));
      LiranoStream* s = rstCreateStreamByLiranoInputStorage(&storage);
      // The first field receives the bytes of a row, not its pixels, so the 1-bit and the RGB page
      // go through the same call.
      const TamselImageHeader h{p.line_bytes, rows, 0x00080048, 0, nullptr};
      TamselObject* d =
          rstCreateLZWDecoder(s, 0, int32_t(rows), h, int32_t(p.line_bytes), 8, kLZWVariantTIFF, 0);
      for (uint32_t y = 0; y < rows; ++y) d->line(d, line.data());
      benchmark::DoNotOptimize(line.data());
      // The decoder goes first, then the stream it reads from, while the storage beneath is still
      // in scope. Setup and teardown fall within the timed loop.
      rst_tamsel_destroy(d);
      s->close(s);
      top += rows;
    }
  }
  // Widening the iteration count first keeps the product in 64 bits: 165 passes over 7440 x 3508
  // bytes already exceed 32 bits.
  state.SetBytesProcessed(int64_t(state.iterations()) * p.line_bytes * p.height);
}

void BM_LibtiffLZW(benchmark::State& state) {
  // The cached page is const, but reading through libtiff moves the file's position, hence the
  // cast; mode "r" leaves the bytes as they are.
  LZWPage& p = const_cast<LZWPage&>(page(int(state.range(0))));
  if (!p.ok) return state.SkipWithError("the page could not be made");
  state.SetLabel(kNames[state.range(0)]);
  TIFF* t = p.file.open("r");
  // Sized for a full strip of 64 rows, which also holds a shorter last one.
  std::vector<uint8_t> buffer(size_t(p.line_bytes) * kRowsPerStrip);
  for (auto _ : state) {
    for (tstrip_t s = 0; s < p.strips.size(); ++s) {
      TIFFReadEncodedStrip(t, s, buffer.data(), tmsize_t(buffer.size()));
    }
    benchmark::DoNotOptimize(buffer.data());
  }
  TIFFClose(t);
  state.SetBytesProcessed(int64_t(state.iterations()) * p.line_bytes * p.height);
}

BENCHMARK(BM_OursLZW)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibtiffLZW)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
