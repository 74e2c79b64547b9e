// Writing an RGB A4 page at 300 dpi (2480 x 3508: the seeded text of the
// CCITT benchmarks in black on white, a light colour band behind part of it,
// a photograph-like block) as a three-layer TIFF-FX MRC page in memory: MMR
// mask in 512-row strips, background and foreground at half resolution,
// uncompressed or in JPEG (quality 75). Reports pages per second and the
// peak heap of the whole write, with its time apart: seg_s, the create
// (conversion to ITU L*a*b* and the page segmentation, which the page and
// mask buffers run while the writer is made), and write_s, the write loop
// (the colour layers, their scaling and every strip's coding). BM_MRCLayers
// makes the same layers and reads them without writing: its layers_s is the
// colour layers alone.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <vector>

#include "bench/raster/HeapCount.h"
#include "bench/raster/PhotoPage.h"
#include "bench/raster/codec/CcittBenchPages.h"
#include "raster/codec/RstCCITTBWOption.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/jpeg/RstEncodeJPEGOption.h"
#include "raster/mrc/RstMakeMRCLayers.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFMRCOption.h"

namespace {

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

constexpr uint32_t kRowsPerStrip = 512;
using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// The RGB page, made once.
const std::vector<std::vector<uint8_t>>& page_lines() {
  static const std::vector<std::vector<uint8_t>> lines = [] {
    const ccitt_bench::Page& text = ccitt_bench::page(300, 0);
    const uint32_t w = text.width, h = text.height;
    // The photograph block: a third of the page's width, 900 rows.
    const uint32_t px = w / 2, py = h / 3, pw = w / 3, ph = 900;
    const bench_pages::RgbPage photo = bench_pages::make_photo_window(300, 7, px, py, pw, ph);
    std::vector<std::vector<uint8_t>> out(h, std::vector<uint8_t>(uint64_t{w} * 3, 255));
    for (uint32_t y = 0; y < h; ++y) {
      uint8_t* p = out[y].data();
      const bool band = y >= 2 * h / 3 && y < 2 * h / 3 + 400;
      for (uint32_t x = 0; x < w; ++x, p += 3) {
        if (band) {
          p[0] = 200;
          p[1] = 225;
          p[2] = 250;
        }
        if (y >= py && y - py < photo.height && x >= px && x - px < photo.width) {
          const uint8_t* q = photo.row(y - py) + uint64_t{x - px} * 3;
          p[0] = q[0];
          p[1] = q[1];
          p[2] = q[2];
        } else if ((text.rows[y][x / 8] >> (7 - x % 8)) & 1) {
          p[0] = p[1] = p[2] = 20;
        }
      }
    }
    return out;
  }();
  return lines;
}

RstRead* page_source() {
  const auto& lines = page_lines();
  RstTestSource::Config config;
  config.header =
      RstHeader(static_cast<uint32_t>(lines[0].size() / 3), static_cast<uint32_t>(lines.size()), 8,
                3, RstEncodeType::kRaw, RstColorType::rgb());
  config.lines = lines;
  return RstTestSource::create(std::move(config));
}

void BM_MRCPage(benchmark::State& state) {
  const bool jpeg = state.range(0) != 0;
  const RstMMROption mmr(true, false, false);
  const RstEncodeJPEGOption quality(75, RstEncodeJPEGOption::kSampling22);
  const RstCodingOption* layer = jpeg ? &quality : nullptr;
  const RstWriteTIFFMRCOption option(0, 300, 300, kRowsPerStrip, &mmr, layer, layer, 2, 2);
  double seg = 0, write = 0;
  int64_t peak = 0, size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RstRead* source = page_source();
    MemoryOutputStorage out;
    state.ResumeTiming();
    const int64_t before = bench_heap::start();
    const Clock::time_point start = Clock::now();
    std::unique_ptr<RstWrite, RstEnd> writer(RstWriteTIFF::create(source, &out, &option));
    if (!writer) {
      RstEnd()(source);
      state.SkipWithError("the writer could not be made");
      return;
    }
    const Clock::time_point made = Clock::now();
    while (writer->write() != 0) {
    }
    const bool complete = writer->status() == 1;
    writer.reset();
    write += seconds_since(made);
    seg += std::chrono::duration<double>(made - start).count();
    peak = std::max(peak, bench_heap::peak_since(before));
    size = out.size();
    if (!complete) {
      state.SkipWithError("the page was not written");
      return;
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["pages_per_s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["seg_s"] = benchmark::Counter(seg, benchmark::Counter::kAvgIterations);
  state.counters["write_s"] = benchmark::Counter(write, benchmark::Counter::kAvgIterations);
  state.counters["peak_heap_MiB"] = static_cast<double>(peak) / (1 << 20);
  state.counters["file_KiB"] = static_cast<double>(size) / 1024;
}
BENCHMARK(BM_MRCPage)->ArgName("jpeg")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_MRCLayers(benchmark::State& state) {
  double seg = 0, layers_time = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RstRead* lab = RstTransformColorTo::create(page_source(), RstColorType::itu_lab());
    state.ResumeTiming();
    const Clock::time_point start = Clock::now();
    std::vector<RstRead*> layers = RstMakeMRC3Layers::create_white_bg(lab, kRowsPerStrip);
    if (layers.size() != 3) {
      RstEnd()(lab);
      state.SkipWithError("the layers could not be made");
      return;
    }
    const Clock::time_point made = Clock::now();
    for (RstRead* node : layers) {
      std::vector<uint8_t> line(node->line_bytes() + 16);
      while (node->read(line.data()) != 0) {
      }
    }
    for (RstRead* node : layers) RstEnd()(node);
    layers_time += seconds_since(made);
    seg += std::chrono::duration<double>(made - start).count();
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["seg_s"] = benchmark::Counter(seg, benchmark::Counter::kAvgIterations);
  state.counters["layers_s"] = benchmark::Counter(layers_time, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_MRCLayers)->Unit(benchmark::kMillisecond);

}  // namespace
