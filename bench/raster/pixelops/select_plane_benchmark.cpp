// Plane selection of the RGB A4 300 dpi photo page (and its negative) under a
// 1-bit mask (the seeded
// text page of the CCITT benchmarks at 300 dpi), side by side with
// `pamcomp -alpha` on the same pages as PPM files and the mask as a 0/255
// PGM, their reading and writing included. Reports megapixels per second
// and the bytes the node holds (one line per input, whatever the height).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/raster/PhotoPage.h"
#include "bench/raster/codec/BenchPageNodes.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/pixelops/RstSelectPlaneMask.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

struct Pages {
  uint32_t width, height;
  Rows base, other;
  const ccitt_bench::Page* mask;
};

const Pages& pages() {
  static const Pages p = [] {
    Pages q;
    q.mask = &ccitt_bench::page(300, 0);
    q.width = q.mask->width;
    q.height = q.mask->height;
    const bench_pages::RgbPage& photo = bench_pages::photo_page(300);
    for (uint32_t y = 0; y < q.height; ++y) {
      q.base.emplace_back(photo.row(y), photo.row(y) + uint64_t{q.width} * 3);
    }
    q.other = q.base;
    for (auto& row : q.other) {
      for (uint8_t& b : row) b = static_cast<uint8_t>(255 - b);
    }
    return q;
  }();
  return p;
}

RstRead* rgb_source(uint32_t w, const Rows& rows) {
  RstTestSource::Config config;
  config.header = RstHeader(w, static_cast<uint32_t>(rows.size()), 8, 3, 0, RstColorType::rgb());
  config.lines = rows;
  return RstTestSource::create(std::move(config));
}

void BM_SelectPlaneMask1(benchmark::State& state) {
  const Pages& p = pages();
  RstRead* mask = ccitt_bench::rows_source(p.width, p.mask->rows, false);
  RstRead* base = rgb_source(p.width, p.base);
  RstRead* other = rgb_source(p.width, p.other);
  const unsigned held = 2 * base->line_bytes() + mask->line_bytes();
  std::unique_ptr<RstRead, RstEnd> node(RstSelectPlaneMask::create({mask, base, other}));
  std::vector<uint8_t> line(node->line_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(ccitt_bench::drain(node.get(), line));
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["held_bytes"] = held;
}

void BM_PamcompAlpha(benchmark::State& state) {
  const Pages& p = pages();
  char dir[] = "/tmp/select-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string d(dir);
  Rows alpha(p.height, std::vector<uint8_t>(p.width));
  for (uint32_t y = 0; y < p.height; ++y) {
    for (uint32_t x = 0; x < p.width; ++x) {
      alpha[y][x] = (p.mask->rows[y][x / 8] & (0x80 >> (x % 8))) ? 255 : 0;
    }
  }
  RstTestPnm::ppm(p.width, p.base).save(d + "/base.ppm");
  RstTestPnm::ppm(p.width, p.other).save(d + "/other.ppm");
  RstTestPnm::pgm(p.width, alpha).save(d + "/alpha.pgm");
  const std::string command = "pamcomp -alpha=" + d + "/alpha.pgm " + d + "/other.ppm " + d +
                              "/base.ppm > " + d + "/out.ppm";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pamcomp failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  for (const char* f : {"/base.ppm", "/other.ppm", "/alpha.pgm", "/out.ppm"}) {
    std::remove((d + f).c_str());
  }
  rmdir(dir);
}

BENCHMARK(BM_SelectPlaneMask1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PamcompAlpha)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
