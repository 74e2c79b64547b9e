// Smooth enlargement of a photograph-like RGB page of 2480 x 3508 (A4 at
// 300 dpi, the seeded page of bench/raster/PhotoPage.h with its last line
// repeated): cubic convolution and quadratic doubling, and the method-1
// reference-guided enlargement of the page as an image layer to its 1-bit
// mask of twice the size (a dark-region mask drawn from the page). Side by
// side with netpbm's pamscale -filter=catrom doubling the same page as a
// PPM file, its reading and writing included (a peer in speed only: its
// kernel, a = -1/2, differs from ours, a = -1). Reports megapixels per
// second of the source page and the heap bytes each chain holds against
// the bytes of one source line (a few lines per window and the tables,
// whatever the page height).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench/raster/PhotoPage.h"
#include "bench/raster/geometry/BenchTool.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstScaleFactories.h"
#include "raster/geometry/RstScaleMaskRef.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

constexpr uint32_t kWidth = 2480;
constexpr uint32_t kHeight = 3508;

enum class Kind { kCubic, kQuadratic, kMaskRef };

const Rows& page_rows() {
  static const Rows rows = [] {
    const bench_pages::RgbPage& p = bench_pages::photo_page(300);
    Rows out(kHeight, std::vector<uint8_t>(size_t{kWidth} * 3));
    for (uint32_t y = 0; y < kHeight; ++y) {
      const uint8_t* in = p.row(y < p.height ? y : p.height - 1);
      std::copy(in, in + size_t{kWidth} * 3, out[y].data());
    }
    return out;
  }();
  return rows;
}

// 1-bit mask of twice the page's size: 1 where the page is dark.
const Rows& mask_rows() {
  static const Rows rows = [] {
    const Rows& page = page_rows();
    Rows out(2 * kHeight, std::vector<uint8_t>((2 * kWidth + 7) / 8));
    for (uint32_t y = 0; y < 2 * kHeight; ++y) {
      const uint8_t* in = page[y / 2].data();
      for (uint32_t x = 0; x < 2 * kWidth; ++x) {
        const uint8_t* px = in + (x / 2) * 3;
        if (77 * px[0] + 150 * px[1] + 29 * px[2] < 100 * 256) {
          out[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        }
      }
    }
    return out;
  }();
  return rows;
}

RstRead* rows_of(const RstHeader& header, const Rows& rows) {
  RstTestSource::Config config;
  config.header = header;
  config.lines = rows;
  return RstTestSource::create(std::move(config));
}

void BM_Ours(benchmark::State& state, Kind kind) {
  const Rows& rows = page_rows();
  RstRead* image = rows_of(RstHeader(kWidth, kHeight, 8, 3), rows);
  RstRead* mask = kind == Kind::kMaskRef
                      ? rows_of(RstHeader(2 * kWidth, 2 * kHeight, 1, 1), mask_rows())
                      : nullptr;
  const int w = 2 * kWidth;
  const int h = 2 * kHeight;
  bench_tool::time_chain(
      state,
      [&] {
        RstRead* chain = kind == Kind::kCubic       ? RstScaleCC::create(image, w, h)
                         : kind == Kind::kQuadratic ? RstScale2D::create(image, w, h)
                                                    : RstScaleMaskRef::create(image, mask, 1);
        if (!chain) {
          image->end();
          if (mask) mask->end();
        }
        return chain;
      },
      uint64_t{kWidth} * kHeight, rows[0].size());
}

// pamscale in its own process on the page as a PPM file.
void BM_Pamscale(benchmark::State& state) {
  const std::string command = "pamscale -filter=catrom -width=" + std::to_string(2 * kWidth) +
                              " -height=" + std::to_string(2 * kHeight) + " IN > OUT 2>/dev/null";
  bench_tool::time_command(state, RstTestPnm::ppm(kWidth, page_rows()), command,
                           uint64_t{kWidth} * kHeight);
}

void Page(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); }

BENCHMARK_CAPTURE(BM_Ours, CubicRgbDoubling, Kind::kCubic)->Apply(Page);
BENCHMARK_CAPTURE(BM_Ours, QuadraticRgbDoubling, Kind::kQuadratic)->Apply(Page);
BENCHMARK_CAPTURE(BM_Ours, MaskRefCubicRgbToMask, Kind::kMaskRef)->Apply(Page);
BENCHMARK(BM_Pamscale)->Name("BM_Pamscale/CatromRgbDoubling")->Apply(Page);

}  // namespace
