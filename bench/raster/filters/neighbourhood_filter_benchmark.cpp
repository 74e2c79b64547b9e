// Neighbourhood filters on A4 300 dpi pages, side by side with netpbm on the
// same pages as files, their reading and writing included:
// - 3 x 3 convolution, 3 x 3 average and Sobel of the photo page made gray,
//   against `pnmconvol` with a 3 x 3 matrix;
// - dilation by 2 of the 1-bit text page, raw and run-length, against
//   `pgmmorphconv -erode` (ink is dark in the PGM) with a 5 x 5 template.
// Reports megapixels per second and the bytes a filter holds (its window's
// rows and line buffers, whatever the page height).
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
#include "raster/filters/RstAverageFilter.h"
#include "raster/filters/RstConvolutionFilter.h"
#include "raster/filters/RstExpansionFilter1.h"
#include "raster/filters/RstSobelFilter3x3.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

const bench_pages::RgbPage& photo() { return bench_pages::photo_page(300); }

// The photo page's luminance, 8 bits.
const Rows& gray_page() {
  static const Rows rows = [] {
    const bench_pages::RgbPage& p = photo();
    Rows out(p.height, std::vector<uint8_t>(p.width));
    for (uint32_t y = 0; y < p.height; ++y) {
      const uint8_t* in = p.row(y);
      for (uint32_t x = 0; x < p.width; ++x) {
        out[y][x] =
            static_cast<uint8_t>((77 * in[3 * x] + 150 * in[3 * x + 1] + 29 * in[3 * x + 2]) >> 8);
      }
    }
    return out;
  }();
  return rows;
}

RstRead* gray_source() {
  RstTestSource::Config config;
  config.header = RstHeader(photo().width, photo().height, 8, 1, 0, RstColorType::gray());
  config.lines = gray_page();
  return RstTestSource::create(std::move(config));
}

void drain_filter(benchmark::State& state, RstRead* node, uint64_t held) {
  std::unique_ptr<RstRead, RstEnd> chain(node);
  if (!node) {
    state.SkipWithError("no filter");
    return;
  }
  std::vector<uint8_t> line(node->line_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(ccitt_bench::drain(node, line));
  state.SetItemsProcessed(state.iterations() * uint64_t{photo().width} * photo().height);
  state.counters["held_bytes"] = static_cast<double>(held);
}

void BM_Convolution3x3(benchmark::State& state) {
  RstKernel k;
  const int32_t weights[] = {256, 512, 256, 512, 1024, 512, 256, 512, 256};
  k.set(3, 3, 1, 1, weights);
  // Three rows of the window, plus a row of sums.
  drain_filter(state, RstConvolutionFilter::create(gray_source(), k, false),
               3 * (photo().width + 2) + 4 * photo().width);
}

void BM_Average3x3(benchmark::State& state) {
  // Three rows of the window and a row of column sums.
  drain_filter(state, RstAverageFilter::create(gray_source(), {3, 3, 1, 1}, nullptr),
               3 * (photo().width + 2) + 4 * (photo().width + 2));
}

void BM_Sobel(benchmark::State& state) {
  drain_filter(state, RstSobelFilter3x3::create(gray_source(), 1), 3 * (photo().width + 2));
}

void BM_Dilate2(benchmark::State& state) {
  const bool run_length = state.range(0) != 0;
  const ccitt_bench::Page& text = ccitt_bench::page(300, 0);
  RstRead* in = ccitt_bench::rows_source(text.width, text.rows, run_length);
  // Raw: the one-line tee, the 2n + 1 lines of the second tee and one line
  // in each of the 4n shifted operations; run-length: 2n + 1 run lists and a
  // scratch list.
  const uint64_t held = uint64_t{in->line_bytes()} * (run_length ? 6 : 14);
  RstRead* node = RstExpansionFilter1::create(in, 2);
  std::unique_ptr<RstRead, RstEnd> chain(node);
  std::vector<uint8_t> line(node->line_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(ccitt_bench::drain(node, line));
  state.SetItemsProcessed(state.iterations() * uint64_t{text.width} * text.height);
  state.counters["held_bytes"] = static_cast<double>(held);
}

// A netpbm command over files made once, in its own process.
void run_tool(benchmark::State& state, const std::string& command, uint64_t pixels) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("tool failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * pixels);
}

std::string temp_dir() {
  static const std::string dir = [] {
    char d[] = "/tmp/filter-bench-XXXXXX";
    return std::string(mkdtemp(d) ? d : "/tmp");
  }();
  return dir;
}

void BM_Pnmconvol3x3(benchmark::State& state) {
  const std::string in = temp_dir() + "/page.pgm";
  RstTestPnm::pgm(photo().width, gray_page()).save(in);
  run_tool(state,
           "pnmconvol '-matrix=0.0625,0.125,0.0625;0.125,0.25,0.125;0.0625,0.125,0.0625' " + in +
               " > " + temp_dir() + "/out.pgm 2>/dev/null",
           uint64_t{photo().width} * photo().height);
  std::remove(in.c_str());
}

void BM_PgmmorphconvDilate2(benchmark::State& state) {
  const ccitt_bench::Page& text = ccitt_bench::page(300, 0);
  Rows gray(text.height, std::vector<uint8_t>(text.width));
  for (uint32_t y = 0; y < text.height; ++y) {
    for (uint32_t x = 0; x < text.width; ++x) {
      gray[y][x] = (text.rows[y][x / 8] & (0x80 >> (x % 8))) ? 0 : 255;
    }
  }
  const std::string in = temp_dir() + "/text.pgm";
  const std::string square = temp_dir() + "/square.pbm";
  RstTestPnm::pgm(text.width, gray).save(in);
  RstTestPnm::pbm(5, Rows(5, std::vector<uint8_t>(1))).save(square);
  run_tool(state, "pgmmorphconv -erode " + square + " " + in + " > " + temp_dir() + "/out.pgm",
           uint64_t{text.width} * text.height);
  std::remove(in.c_str());
  std::remove(square.c_str());
}

BENCHMARK(BM_Convolution3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Average3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sobel)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Pnmconvol3x3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Dilate2)
    ->ArgName("run_length")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_PgmmorphconvDilate2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
