// JPEG decoding of the photograph-like A4 page at 300 dpi that Ghostscript
// renders from bench/raster/photo_page.ps, coded once by libjpeg at quality
// 83 in 4:2:0, in 4:4:4 and progressive (4:2:0): our decoder object against
// libjpeg on the same streams in the same run,
// - handing out the component samples as coded (YCbCr, plain upsampling, the
//   fast integer transform), also at 1/8 size;
// - decoding to RGB: ours in its direct RGB mode, libjpeg with its defaults
//   (fancy upsampling, the accurate transform; "fancy" 1) and with plain
//   upsampling and the fast transform, the same steps as ours ("fancy" 0).
// Reports megapixels per second, for the RGB decodes the PSNR of the result
// against the page and, for ours, the bytes of samples and coefficients the
// decoder holds against one MCU row per component.
#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "bench/raster/GhostscriptPhotoPage.h"
#include "raster/codec/LiranoStream.h"
#include "raster/codec/TamselObject.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/jpeg/codec/JPEGCodecContext.h"
#include "raster/jpeg/codec/JPEGDecoder.h"

namespace {

enum Kind { k420 = 0, k444 = 1, kProgressive = 2 };

// The page coded by libjpeg, once per kind.
const std::vector<uint8_t>& stream(int kind) {
  static std::vector<uint8_t> streams[3];
  std::vector<uint8_t>& out = streams[kind];
  if (!out.empty()) return out;
  const bench_pages::RgbPage& page = bench_pages::ghostscript_photo_page();
  if (page.width == 0) return out;
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = page.width;
  c.image_height = page.height;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 83, TRUE);
  const int h = kind == k444 ? 1 : 2;
  c.comp_info[0].h_samp_factor = h;
  c.comp_info[0].v_samp_factor = h;
  if (kind == kProgressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  for (uint32_t y = 0; y < page.height; ++y) {
    JSAMPROW r = const_cast<JSAMPROW>(page.row(y));
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  out.assign(buffer, buffer + size);
  free(buffer);
  return out;
}

// PSNR of decoded RGB lines against the page, over all samples.
double psnr(const std::vector<uint8_t>& rgb) {
  const bench_pages::RgbPage& page = bench_pages::ghostscript_photo_page();
  if (rgb.size() != page.pixels.size()) return 0;
  double sum = 0;
  for (size_t i = 0; i < rgb.size(); ++i) {
    const double d = static_cast<double>(rgb[i]) - page.pixels[i];
    sum += d * d;
  }
  return sum == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * rgb.size() / sum);
}

// Our decoder over stream `kind`; with `rgb` in its direct RGB mode, the
// last run's lines kept in `image`.
void run_ours(benchmark::State& state, int kind, int scale, bool rgb, std::vector<uint8_t>* image) {
  const std::vector<uint8_t>& s = stream(kind);
  if (s.empty()) {
    state.SkipWithError("photo page not rendered");
    return;
  }
  uint64_t pixels = 0;
  uint64_t held = 0;
  for (auto _ : state) {
    ByteArrayInputStorage storage(s.data(), static_cast<int64_t>(s.size()));
    LiranoStream* ls = rstCreateStreamByLiranoInputStorage(&storage);
    TamselObject* d = rstCreateJPEGDecoder(ls, 0, 0, 0x7FFFFFFF, nullptr, 0xFFFF, 0xFFFF, 0, 0, 8,
                                           s.size(), rgb ? 1 : 0, scale, 0);
    if (d->status <= 0) {
      state.SkipWithError("decoder not created");
      break;
    }
    TamselImageHeader header{};
    d->header(d, &header);
    std::vector<uint8_t> line(size_t{header.width} * 3);
    if (image) image->resize(line.size() * header.height);
    for (uint32_t y = 0; y < header.height; ++y) {
      d->line(d, image ? image->data() + y * line.size() : line.data());
    }
    const JPEGCodecContext* c = rst_jpeg_decoder_context(d);
    held = uint64_t(c->planes[0].padded_width) * c->planes[0].rows * c->component_count +
           uint64_t(c->block_count) * sizeof(JPEGBlock);
    pixels += uint64_t{header.width} * header.height;
    rst_tamsel_destroy(d);
    ls->close(ls);
  }
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["stream_bytes"] = static_cast<double>(s.size());
}

void BM_Ours(benchmark::State& state) {
  run_ours(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false,
           nullptr);
}

void BM_OursRgb(benchmark::State& state) {
  std::vector<uint8_t> image;
  run_ours(state, static_cast<int>(state.range(0)), 1, true, &image);
  state.counters["psnr_db"] = psnr(image);
}

// libjpeg over stream `kind`: YCbCr as coded with plain upsampling and the
// fast transform, or RGB, with its defaults when `fancy`; the last run's
// lines kept in `image`.
void run_libjpeg(benchmark::State& state, int kind, int scale, bool rgb, bool fancy,
                 std::vector<uint8_t>* image) {
  const std::vector<uint8_t>& s = stream(kind);
  if (s.empty()) {
    state.SkipWithError("photo page not rendered");
    return;
  }
  uint64_t pixels = 0;
  for (auto _ : state) {
    jpeg_decompress_struct c{};
    jpeg_error_mgr err{};
    c.err = jpeg_std_error(&err);
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, s.data(), s.size());
    jpeg_read_header(&c, TRUE);
    c.out_color_space = rgb ? JCS_RGB : JCS_YCbCr;
    if (!fancy) {
      c.dct_method = JDCT_IFAST;
      c.do_fancy_upsampling = FALSE;
    }
    c.scale_num = 1;
    c.scale_denom = static_cast<unsigned>(scale);
    jpeg_start_decompress(&c);
    std::vector<uint8_t> line(size_t{c.output_width} * c.output_components);
    if (image) image->resize(line.size() * c.output_height);
    while (c.output_scanline < c.output_height) {
      JSAMPROW r = image ? image->data() + c.output_scanline * line.size() : line.data();
      jpeg_read_scanlines(&c, &r, 1);
    }
    pixels += uint64_t{c.output_width} * c.output_height;
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
  }
  state.counters["MP/s"] =
      benchmark::Counter(static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void BM_Libjpeg(benchmark::State& state) {
  run_libjpeg(state, static_cast<int>(state.range(0)), static_cast<int>(state.range(1)), false,
              false, nullptr);
}

void BM_LibjpegRgb(benchmark::State& state) {
  std::vector<uint8_t> image;
  run_libjpeg(state, static_cast<int>(state.range(0)), 1, true, state.range(1) != 0, &image);
  state.counters["psnr_db"] = psnr(image);
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "scale"});
  b->Args({k420, 1})->Args({k444, 1})->Args({kProgressive, 1})->Args({k420, 8});
  b->Unit(benchmark::kMillisecond);
}

void RgbCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind"});
  b->Arg(k420)->Arg(k444);
  b->Unit(benchmark::kMillisecond);
}

void LibjpegRgbCases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"kind", "fancy"});
  b->Args({k420, 1})->Args({k420, 0})->Args({k444, 1})->Args({k444, 0});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Ours)->Apply(Cases);
BENCHMARK(BM_Libjpeg)->Apply(Cases);
BENCHMARK(BM_OursRgb)->Apply(RgbCases);
BENCHMARK(BM_LibjpegRgb)->Apply(LibjpegRgbCases);

}  // namespace
