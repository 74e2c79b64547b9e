// JPEG encoding of the photograph-like A4 page at 300 dpi (2480 x 3508) that
// Ghostscript renders from bench/raster/photo_page.ps, at quality 83: our
// encoder object against libjpeg on the same pixels in the same run, in
// 4:2:0, in 4:4:4 and for the page's grey version, coding the page's YCbCr
// samples as they are, and from the RGB page in 4:2:0 (both converting to
// YCbCr and averaging the chrominance), all with the accurate integer
// transform and the Annex K Huffman tables. Reports
// megapixels per second, the stream size and, for ours, the bytes the
// encoder holds (one MCU row of planes, the division tables and the output
// buffer).
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "bench/raster/GhostscriptPhotoPage.h"
#include "raster/codec/LiranoStream.h"
#include "raster/codec/TamselObject.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGEncoder.h"
#include "raster/jpeg/codec/JPEGForwardPath.h"

namespace {

enum Kind { k420 = 0, k444 = 1, kGrey = 2, kRgb420 = 3 };
constexpr int kQuality = 83;

struct Page {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> ycc;   // 3 samples a pixel
  std::vector<uint8_t> grey;  // the Y samples
};

// The photo page converted once to YCbCr (JFIF, fixed point).
const Page& page() {
  static const Page p = [] {
    const bench_pages::RgbPage& rgb = bench_pages::ghostscript_photo_page();
    Page out;
    out.width = rgb.width;
    out.height = rgb.height;
    const size_t n = size_t{rgb.width} * rgb.height;
    out.ycc.resize(n * 3);
    out.grey.resize(n);
    for (size_t i = 0; i < n; ++i) {
      const int r = rgb.pixels[3 * i], g = rgb.pixels[3 * i + 1], b = rgb.pixels[3 * i + 2];
      const int y = (19595 * r + 38470 * g + 7471 * b + 32768) >> 16;
      const int cb = (-11059 * r - 21709 * g + 32768 * b + (128 << 16) + 32767) >> 16;
      const int cr = (32768 * r - 27439 * g - 5329 * b + (128 << 16) + 32767) >> 16;
      out.ycc[3 * i] = static_cast<uint8_t>(y);
      out.ycc[3 * i + 1] = static_cast<uint8_t>(cb < 0 ? 0 : cb > 255 ? 255 : cb);
      out.ycc[3 * i + 2] = static_cast<uint8_t>(cr < 0 ? 0 : cr > 255 ? 255 : cr);
      out.grey[i] = static_cast<uint8_t>(y);
    }
    return out;
  }();
  return p;
}

// The samples a kind codes.
const std::vector<uint8_t>& pixels_of(Kind kind) {
  if (kind == kGrey) return page().grey;
  return kind == kRgb420 ? bench_pages::ghostscript_photo_page().pixels : page().ycc;
}

void BM_Ours(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const Page& p = page();
  if (p.width == 0) {
    state.SkipWithError("photo page not rendered");
    return;
  }
  const uint32_t channels = kind == kGrey ? 1 : 3;
  const std::vector<uint8_t>& pixels = pixels_of(kind);
  const bool rgb = kind == kRgb420;
  // The output room is made once, outside every timed run.
  static std::vector<uint8_t> out(page().ycc.size() + (1 << 20));
  uint64_t pixel_count = 0, bytes = 0, held = 0;
  for (auto _ : state) {
    ByteArrayOutputStorage storage(out.data(), static_cast<int64_t>(out.size()));
    LiranoStream* s = rstCreateStreamByLiranoOutputStorage(&storage);
    TamselObject* e = rstCreateJPEGEncoder(s, nullptr, kJPEGKindJFIF, 0, 1, 0, rgb ? 1 : 0);
    JPEGEncoderHeader h;
    h.width = p.width;
    h.height = p.height;
    h.format = (channels * 8) << 16 | (channels == 1 ? 0x48 : rgb ? 0x08 : 0x28);
    h.x_resolution = h.y_resolution = 300;
    h.quality = -kQuality;
    if (kind == k420 || kind == kRgb420)
      h.h_ratio[1] = h.h_ratio[2] = h.v_ratio[1] = h.v_ratio[2] = 2;
    if (e->header(e, &h) != 1) {
      state.SkipWithError("header refused");
      break;
    }
    const JPEGCodecContext* c = rst_jpeg_encoder_context(e);
    held = uint64_t{c->planes[0].stride} * c->planes[0].rows * c->component_count +
           uint64_t(c->quant_table_count) * kJPEGDivisionEntries * sizeof(int32_t) +
           kJPEGOutputBufferBytes;
    const size_t line = size_t{p.width} * channels;
    for (uint32_t y = 0; y < p.height; ++y) {
      e->line(e, const_cast<uint8_t*>(pixels.data() + y * line));
    }
    rst_tamsel_destroy(e);
    s->close(s);
    bytes = static_cast<uint64_t>(storage.size());
    pixel_count += uint64_t{p.width} * p.height;
  }
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(pixel_count) / 1e6, benchmark::Counter::kIsRate);
  state.counters["stream_bytes"] = static_cast<double>(bytes);
  state.counters["held_bytes"] = static_cast<double>(held);
}

void BM_Libjpeg(benchmark::State& state) {
  const Kind kind = static_cast<Kind>(state.range(0));
  const Page& p = page();
  if (p.width == 0) {
    state.SkipWithError("photo page not rendered");
    return;
  }
  const int channels = kind == kGrey ? 1 : 3;
  const std::vector<uint8_t>& pixels = pixels_of(kind);
  // The output room is made once, outside every timed run, as for ours:
  // libjpeg writes into it and grows a buffer of its own only when the
  // room runs out.
  static std::vector<uint8_t> out(page().ycc.size() + (1 << 20));
  uint64_t pixel_count = 0, bytes = 0;
  for (auto _ : state) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = out.data();
    unsigned long size = out.size();
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = p.width;
    c.image_height = p.height;
    c.input_components = channels;
    c.in_color_space = kind == kGrey ? JCS_GRAYSCALE : kind == kRgb420 ? JCS_RGB : JCS_YCbCr;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, kQuality, TRUE);
    c.dct_method = JDCT_ISLOW;
    const int h = kind == k420 || kind == kRgb420 ? 2 : 1;
    c.comp_info[0].h_samp_factor = h;
    c.comp_info[0].v_samp_factor = h;
    jpeg_start_compress(&c, TRUE);
    const size_t line = size_t{p.width} * channels;
    while (c.next_scanline < c.image_height) {
      JSAMPROW r = const_cast<JSAMPROW>(pixels.data() + c.next_scanline * line);
      jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    bytes = size;
    if (buffer != out.data()) free(buffer);
    pixel_count += uint64_t{p.width} * p.height;
  }
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(pixel_count) / 1e6, benchmark::Counter::kIsRate);
  state.counters["stream_bytes"] = static_cast<double>(bytes);
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind"});
  b->Arg(k420)->Arg(k444)->Arg(kGrey)->Arg(kRgb420);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Ours)->Apply(Cases);
BENCHMARK(BM_Libjpeg)->Apply(Cases);

}  // namespace
