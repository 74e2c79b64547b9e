// Speed of the colour line engines on A4 pages at 200, 300 and 600 dpi: error
// diffusion and fixed threshold of a grey page, 1-to-8-bit expansion of a
// bilevel page, and an 8-bit indexed page through an RGB colour map.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "raster/color/BinarizeKernels.h"
#include "raster/color/BitExpandTable.h"
#include "raster/color/ColormapValueTable.h"
#include "raster/color/FloydSteinbergDiffuser.h"

namespace {

// Each benchmark takes the resolution as its argument, gets the page size from a4, prepares its
// input and tables before timing, and then runs one line engine over as many lines as the page is
// high. The input is one line or a set of sixteen used again and again, and every output line
// overwrites the one before, so memory use stays small beside a whole page. set_pixels turns the
// iteration count into pixel and page rates.
struct Page {
  std::uint32_t width;
  std::uint32_t height;
};

// Sizes are 210 x 297 mm rounded to whole pixels: at 200 dpi, 210 / 25.4 * 200 = 1653.5 gives
// 1654. Any value other than 200 or 300 gets the 600 dpi size.
Page a4(int dpi) {
  switch (dpi) {
    case 200:
      return {1654, 2339};
    case 300:
      return {2480, 3508};
    default:
      return {4961, 7016};
  }
}

// A grey page from a seeded generator: a diagonal gradient with noise, so that
// every grey level and real error flow occur. Sixteen distinct lines repeat.
std::vector<std::vector<std::uint8_t>> grey_lines(std::uint32_t width) {
  std::mt19937 rng(20261213);
  std::vector<std::vector<std::uint8_t>> lines(16, std::vector<std::uint8_t>(width));
  for (std::size_t y = 0; y < lines.size(); ++y) {
    for (std::uint32_t x = 0; x < width; ++x) {
      // The ramp over x runs from 0 to 254 and the noise from -20 to 20, so the sum lies between
      // -20 and 274 and needs the clamp below. The remainder is cast to int before 20 is taken
      // off, as an unsigned difference would wrap.
      const int v = static_cast<int>((x * 255u) / width) + static_cast<int>(rng() % 41) - 20;
      lines[y][x] = static_cast<std::uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
    }
  }
  return lines;
}

void set_pixels(benchmark::State& state, const Page& page) {
  // The cast comes first so that the product is formed in 64 bits: 124 pages of 4961 x 7016 pixels
  // no longer fit in 32.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * page.width * page.height);
  state.counters["pages/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_ErrorDiffusion(benchmark::State& state) {
  const Page page = a4(static_cast<int>(state.range(0)));
  const auto lines = grey_lines(page.width);
  FloydSteinbergDiffuser d;
  if (!d.init(page.width)) state.SkipWithError("no memory");
  std::vector<std::uint8_t> out(d.out_bytes());
  for (auto _ : state) {
    // Error diffusion carries error from line to line, so each page starts afresh and its lines
    // run in order; otherwise one pass would flow into the next.
    d.reset();
    for (std::uint32_t y = 0; y < page.height; ++y)
      d.run(lines[y % lines.size()].data(), out.data());
    benchmark::DoNotOptimize(out.data());
  }
  set_pixels(state, page);
}

void BM_Threshold(benchmark::State& state) {
  const Page page = a4(static_cast<int>(state.range(0)));
  auto lines = grey_lines(page.width);
  const std::size_t out_bytes = (page.width + 7) / 8;
  // The kernel is given a count of output bytes and takes eight grey values for each, so lines are
  // padded to a multiple of eight. A width of 4961 needs 621 bytes, hence 4968 values, the last 7
  // of them zero.
  for (auto& l : lines) l.resize(out_bytes * 8, 0);
  std::vector<std::uint8_t> out(out_bytes);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < page.height; ++y) {
      BinarizeKernels::threshold(lines[y % lines.size()].data(), out.data(), out_bytes, 127);
    }
    benchmark::DoNotOptimize(out.data());
  }
  set_pixels(state, page);
}

void BM_Expand1To8(benchmark::State& state) {
  const Page page = a4(static_cast<int>(state.range(0)));
  std::mt19937 rng(5);
  // Rounded up to whole bytes: 1654 pixels take 207 bytes with 2 bits left over, and the width
  // passed to expand keeps those out of the output.
  std::vector<std::uint8_t> line((page.width + 7) / 8);
  for (auto& b : line) b = static_cast<std::uint8_t>(rng());
  BitExpandTable table;
  table.assign(0, 255);
  std::vector<std::uint8_t> out(page.width);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < page.height; ++y)
      table.expand(line.data(), out.data(), page.width);
    benchmark::DoNotOptimize(out.data());
  }
  set_pixels(state, page);
}

void BM_Colormap8To24(benchmark::State& state) {
  const Page page = a4(static_cast<int>(state.range(0)));
  std::mt19937 rng(6);
  // With 256 entries of three bytes, any random index byte in the line below has a colour.
  std::vector<std::uint8_t> map(256 * 3);
  for (auto& b : map) b = static_cast<std::uint8_t>(rng());
  ColormapValueTable table;
  // The two depths of 8 given here are repeated as template arguments of apply, so change them
  // together.
  if (!table.assign(8, 8, 3, 256, map.data(), map.size())) state.SkipWithError("no table");
  std::vector<std::uint8_t> line(page.width);
  for (auto& b : line) b = static_cast<std::uint8_t>(rng());
  std::vector<std::uint8_t> out(std::size_t{page.width} * 3);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < page.height; ++y)
      table.apply<8, 8>(line.data(), out.data(), page.width);
    benchmark::DoNotOptimize(out.data());
  }
  set_pixels(state, page);
}

}  // namespace

// The argument is the dpi that the benchmark passes to a4.
BENCHMARK(BM_ErrorDiffusion)->Arg(200)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Threshold)->Arg(200)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Expand1To8)->Arg(200)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Colormap8To24)->Arg(200)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);
