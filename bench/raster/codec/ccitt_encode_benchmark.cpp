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

#include "raster/codec/RstEncodeMH.h"
#include "raster/codec/RstEncodeMMR.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

struct Page {
  uint32_t width = 0;
  uint32_t height = 0;
  Rows rows;
};

// A4 at `dpi`: 210 x 297 mm.
Page blank(int dpi) {
  Page p;
  p.width = static_cast<uint32_t>(210.0 / 25.4 * dpi);
  p.height = static_cast<uint32_t>(297.0 / 25.4 * dpi);
  p.rows.assign(p.height, std::vector<uint8_t>((p.width + 7) / 8));
  return p;
}

void set(Page& p, uint32_t x, uint32_t y) {
  p.rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
}

// Lines of 10-point text: glyph cells of strokes, bowls and dots, with word
// gaps, within 2 cm margins.
Page text_page(int dpi) {
  Page p = blank(dpi);
  std::mt19937 rng(20261213);
  const uint32_t em = static_cast<uint32_t>(dpi * 10 / 72);
  const uint32_t margin = static_cast<uint32_t>(dpi * 20 / 25.4);
  const uint32_t stroke = em / 12 + 1;
  for (uint32_t top = margin; top + em < p.height - margin; top += em * 12 / 10) {
    uint32_t x = margin;
    while (x + em < p.width - margin) {
      const uint32_t glyph_w = em / 2 + rng() % (em / 4);
      if (rng() % 6 == 0) {
        x += glyph_w;  // word gap
        continue;
      }
      const uint32_t shape = rng();
      const uint32_t gh = em * 7 / 10;
      for (uint32_t y = 0; y < gh; ++y) {
        for (uint32_t dx = 0; dx + 1 < glyph_w; ++dx) {
          const bool stem = (shape & 1) && dx < stroke;
          const bool stem2 = (shape & 2) && dx + stroke + 1 >= glyph_w;
          const bool bar = (shape & 4) && y < stroke;
          const bool mid = (shape & 8) && y >= gh / 2 && y < gh / 2 + stroke;
          const bool foot = (shape & 16) && y + stroke >= gh;
          const int cx = static_cast<int>(dx) - static_cast<int>(glyph_w / 2);
          const int cy = static_cast<int>(y) - static_cast<int>(gh / 2);
          const int r2 = cx * cx * 4 + cy * cy * 2;
          const int rr = static_cast<int>(gh * gh) / 2;
          const bool bowl = (shape & 32) && r2 < rr && r2 > rr * 45 / 100;
          if (stem || stem2 || bar || mid || foot || bowl) set(p, x + dx, top + y);
        }
      }
      x += glyph_w;
    }
  }
  return p;
}

// A photograph-like grey picture (smooth shapes and noise) over the printable
// area, error-diffused to 1 bit.
Page dithered_page(int dpi) {
  Page p = blank(dpi);
  std::mt19937 rng(7);
  std::vector<float> err(p.width + 2, 0.0f), next(p.width + 2, 0.0f);
  for (uint32_t y = 0; y < p.height; ++y) {
    std::fill(next.begin(), next.end(), 0.0f);
    for (uint32_t x = 0; x < p.width; ++x) {
      const float fx = static_cast<float>(x) / p.width, fy = static_cast<float>(y) / p.height;
      float g = 0.5f + 0.3f * std::sin(fx * 9.0f + fy * 3.0f) * std::cos(fy * 7.0f) +
                0.15f * (fx - fy) + 0.05f * (static_cast<float>(rng() % 1000) / 1000.0f - 0.5f);
      g += err[x + 1];
      const bool black = g < 0.5f;
      const float e = g - (black ? 0.0f : 1.0f);
      if (black) set(p, x, y);
      err[x + 2] += e * 7 / 16;
      next[x] += e * 3 / 16;
      next[x + 1] += e * 5 / 16;
      next[x + 2] += e * 1 / 16;
    }
    std::swap(err, next);
  }
  return p;
}

const Page& page(int dpi, int kind) {
  static std::unique_ptr<Page> pages[3][2];
  const int i = dpi == 200 ? 0 : dpi == 300 ? 1 : 2;
  if (!pages[i][kind]) {
    pages[i][kind] = std::make_unique<Page>(kind == 0 ? text_page(dpi) : dithered_page(dpi));
  }
  return *pages[i][kind];
}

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

// libtiff writing one strip into memory.
struct MemFile {
  std::vector<uint8_t> data;
  toff_t pos = 0;
};
tsize_t mem_read(thandle_t, tdata_t, tsize_t) { return 0; }
tsize_t mem_write(thandle_t h, tdata_t buf, tsize_t n) {
  MemFile* f = static_cast<MemFile*>(h);
  if (f->pos + n > f->data.size()) f->data.resize(f->pos + n);
  std::memcpy(f->data.data() + f->pos, buf, n);
  f->pos += n;
  return n;
}
toff_t mem_seek(thandle_t h, toff_t off, int whence) {
  MemFile* f = static_cast<MemFile*>(h);
  f->pos = whence == SEEK_SET ? off : whence == SEEK_CUR ? f->pos + off : f->data.size() + off;
  return f->pos;
}
int mem_close(thandle_t) { return 0; }
toff_t mem_size(thandle_t h) { return static_cast<MemFile*>(h)->data.size(); }
int mem_map(thandle_t, tdata_t*, toff_t*) { return 0; }
void mem_unmap(thandle_t, tdata_t, toff_t) {}

// Header and directory of the file libtiff writes around the strip.
constexpr size_t kTiffOverhead = 8 + 2 + 10 * 12 + 4;

void BM_Libtiff(benchmark::State& state, uint16_t compression) {
  const Page& p = page(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
  TIFFSetWarningHandler(nullptr);
  MemFile f;
  uint64_t size = 0;
  std::vector<uint8_t> row((p.width + 7) / 8);
  for (auto _ : state) {
    f.data.clear();
    f.pos = 0;
    TIFF* t = TIFFClientOpen("mem", "w", &f, mem_read, mem_write, mem_seek, mem_close, mem_size,
                             mem_map, mem_unmap);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, p.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, p.height);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 1);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, p.height);
    for (uint32_t y = 0; y < p.height; ++y) {
      std::memcpy(row.data(), p.rows[y].data(), row.size());  // libtiff may alter the row
      TIFFWriteScanline(t, row.data(), y, 0);
    }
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
