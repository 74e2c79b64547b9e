// Projection and linear scaling of photograph-like A4 pages (the seeded page
// of bench/raster/PhotoPage.h, as 8-bit RGB and as its 8-bit grey form):
// projection from 600 to 400 dpi, grey and RGB, and linear interpolation
// doubling a 300 dpi grey page. Side by side with netpbm's pamscale on the
// same page as a PGM or PPM file, its reading and writing included:
// -filter=box for projection and -filter=triangle for linear interpolation
// (peers in speed only: their filters are not the same, so their values
// differ). Reports megapixels per second of the source page, and the heap
// bytes each scaler chain holds (a few lines and tables, whatever the page
// height) against the bytes of one source line.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/raster/PhotoPage.h"
#include "bench/raster/geometry/BenchTool.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstScaleFactories.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

struct Job {
  int from_dpi;
  int to_dpi;
  uint32_t samples;  // 1 grey, 3 RGB
  bool linear;       // linear interpolation, else projection
};

constexpr Job kProjectGrey{600, 400, 1, false};
constexpr Job kProjectRgb{600, 400, 3, false};
constexpr Job kLinearGrey{300, 600, 1, true};

// The page at `dpi` as rows of `samples` channels (grey: the luma).
const Rows& page_rows(int dpi, uint32_t samples) {
  static std::vector<std::pair<std::pair<int, uint32_t>, std::unique_ptr<Rows>>> cache;
  for (auto& [key, rows] : cache) {
    if (key == std::make_pair(dpi, samples)) return *rows;
  }
  const bench_pages::RgbPage& p = bench_pages::photo_page(dpi);
  auto rows = std::make_unique<Rows>(p.height, std::vector<uint8_t>(size_t{p.width} * samples));
  for (uint32_t y = 0; y < p.height; ++y) {
    const uint8_t* in = p.row(y);
    uint8_t* out = (*rows)[y].data();
    if (samples == 3) {
      std::copy(in, in + size_t{p.width} * 3, out);
    } else {
      for (uint32_t x = 0; x < p.width; ++x, in += 3) {
        out[x] = static_cast<uint8_t>((77 * in[0] + 150 * in[1] + 29 * in[2] + 128) >> 8);
      }
    }
  }
  cache.emplace_back(std::make_pair(dpi, samples), std::move(rows));
  return *cache.back().second;
}

uint32_t scaled(uint32_t size, const Job& j) {
  return static_cast<uint32_t>(uint64_t{size} * j.to_dpi / j.from_dpi);
}

void BM_Ours(benchmark::State& state, Job j) {
  const Rows& rows = page_rows(j.from_dpi, j.samples);
  const auto width = static_cast<uint32_t>(rows[0].size() / j.samples);
  const auto height = static_cast<uint32_t>(rows.size());
  RstTestSource::Config config;
  config.header = RstHeader(width, height, 8, j.samples);
  config.lines = rows;
  RstRead* source = RstTestSource::create(std::move(config));
  const auto w = static_cast<int>(scaled(width, j));
  const uint32_t h = scaled(height, j);
  bench_tool::time_chain(
      state,
      [&] {
        RstRead* chain =
            j.linear ? RstScaleLI::create(source, w, h) : RstScalePP::create(source, w, h);
        if (!chain) source->end();
        return chain;
      },
      uint64_t{width} * height, rows[0].size());
}

// pamscale in its own process on the page as a PGM or PPM file.
void BM_Pamscale(benchmark::State& state, Job j) {
  const Rows& rows = page_rows(j.from_dpi, j.samples);
  const auto width = static_cast<uint32_t>(rows[0].size() / j.samples);
  const auto height = static_cast<uint32_t>(rows.size());
  const std::string command = std::string("pamscale -filter=") + (j.linear ? "triangle" : "box") +
                              " -width=" + std::to_string(scaled(width, j)) +
                              " -height=" + std::to_string(scaled(height, j)) +
                              " IN > OUT 2>/dev/null";
  bench_tool::time_command(
      state, j.samples == 3 ? RstTestPnm::ppm(width, rows) : RstTestPnm::pgm(width, rows), command,
      uint64_t{width} * height);
}

void Page(benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->UseRealTime(); }

BENCHMARK_CAPTURE(BM_Ours, ProjectionGrey600to400, kProjectGrey)->Apply(Page);
BENCHMARK_CAPTURE(BM_Pamscale, BoxGrey600to400, kProjectGrey)->Apply(Page);
BENCHMARK_CAPTURE(BM_Ours, ProjectionRgb600to400, kProjectRgb)->Apply(Page);
BENCHMARK_CAPTURE(BM_Pamscale, BoxRgb600to400, kProjectRgb)->Apply(Page);
BENCHMARK_CAPTURE(BM_Ours, LinearGrey300to600, kLinearGrey)->Apply(Page);
BENCHMARK_CAPTURE(BM_Pamscale, TriangleGrey300to600, kLinearGrey)->Apply(Page);

}  // namespace
