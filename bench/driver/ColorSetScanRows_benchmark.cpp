// The page colour collection over one band of an A4 page at 600 dpi (4960 x
// 100 pixels, 24 bits): a few colours in runs, as text and line art give
// them, and fifteen colours changing at every pixel, the most a set holds
// while it is still active.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "driver/common/JobServices.h"
#include "driver/job/ColorSet.h"

namespace {

constexpr int kWidth = 4960;
constexpr int kRows = 100;

std::vector<BYTE> Band(int colours, int run) {
  std::mt19937 random(3);
  std::vector<BYTE> palette(static_cast<std::size_t>(colours) * 3);
  for (BYTE& b : palette) b = static_cast<BYTE>(random());
  std::vector<BYTE> band(std::size_t{kWidth} * kRows * 3);
  std::size_t colour = 0;
  for (std::size_t pixel = 0; pixel < std::size_t{kWidth} * kRows; ++pixel) {
    if (pixel % run == 0) colour = random() % colours;
    for (int i = 0; i < 3; ++i) band[pixel * 3 + i] = palette[colour * 3 + i];
  }
  return band;
}

void Scan(benchmark::State& state, int colours, int run) {
  const std::vector<BYTE> band = Band(colours, run);
  for (auto _ : state) {
    PageColorSet set{};
    ColorSetInit(&set, 1, kPageColorMaxCapacity, 1);
    const int result = ColorSetScanRows(&set, band.data(), kWidth, kRows, 24, 1, nullptr);
    if (result != 0 || set.active == 0) state.SkipWithError("the set did not stay active");
    benchmark::DoNotOptimize(set);
  }
  state.SetItemsProcessed(state.iterations() * kWidth * kRows);
}

void BM_FewColoursInRuns(benchmark::State& state) { Scan(state, 3, 40); }
void BM_FifteenColoursEveryPixel(benchmark::State& state) { Scan(state, 15, 1); }

BENCHMARK(BM_FewColoursInRuns)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FifteenColoursEveryPixel)->Unit(benchmark::kMillisecond);

}  // namespace
