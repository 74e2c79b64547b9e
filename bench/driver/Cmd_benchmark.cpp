// The band rasteriser on an A4 page at 600 dpi: spans of a full-page grey
// fill, 1-bit glyph rows of a dense text page, and polygon fills.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "driver/render/Cmd.h"
#include "driver/render/CmdPolygon.h"

namespace {

constexpr int kWidth = 4960;  // A4 at 600 dpi
constexpr int kHeight = 7016;

struct Page {
  std::unique_ptr<RmJobData> job = std::make_unique<RmJobData>();
  std::vector<BYTE> plane;
  Page() {
    PageOutputParams& p = job->page;
    p.bandRight = p.bandWidth = kWidth;
    p.bandBottom = p.bandHeight = kHeight;
    p.rowBytes = (kWidth + 7) / 8;
    plane.assign(std::size_t{p.rowBytes} * (kHeight + 1), 0);
    p.blackPlane = plane.data();
    p.hatchBackGrey = -1;
    p.blackHalftone = 1;
  }
};

void BM_FullPageGreyFill(benchmark::State& state) {
  Page page;
  CmdSetRop(page.job.get(), 'n', 'c');
  CmdSetFillGrey(page.job.get(), 128);
  for (auto _ : state) {
    for (LONG y = 0; y < kHeight; ++y) CmdFillSpan(page.job.get(), 0, y, kWidth);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_FullPageGreyFill)->Unit(benchmark::kMillisecond);

// The glyph of the dense text page: 50 rows of 5 bytes.
std::vector<BYTE> TestGlyph() {
  std::mt19937 random(7);
  std::vector<BYTE> glyph(5 * 50);
  for (BYTE& b : glyph) b = static_cast<BYTE>(random());
  return glyph;
}

// A dense text page: 4000 glyphs of 40 x 50 pixels at 10 pt, OR-ed in.
void BM_DenseTextGlyphRows(benchmark::State& state) {
  Page page;
  CmdSetRop(page.job.get(), 'n', 'o');
  const std::vector<BYTE> glyph = TestGlyph();
  std::vector<BYTE> row(5);
  std::int64_t pixels = 0;
  for (auto _ : state) {
    for (int g = 0; g < 4000; ++g) {
      const LONG x = 100 + (g % 100) * 47;
      const LONG y = 100 + (g / 100) * 160;
      for (int r = 0; r < 50; ++r) {
        std::copy(glyph.begin() + r * 5, glyph.begin() + r * 5 + 5, row.begin());
        CmdDrawBits(page.job.get(), x, y + r, 40, 50, row.data(), 1);
      }
    }
    pixels += 4000 * 40 * 50;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_DenseTextGlyphRows)->Unit(benchmark::kMillisecond);

// The same page with each glyph's rows drawn in one call, as the text back
// end draws them.
void BM_DenseTextGlyphBitmaps(benchmark::State& state) {
  Page page;
  CmdSetRop(page.job.get(), 'n', 'o');
  const std::vector<BYTE> glyph = TestGlyph();
  BYTE scratch[5];
  std::int64_t pixels = 0;
  for (auto _ : state) {
    for (int g = 0; g < 4000; ++g) {
      const LONG x = 100 + (g % 100) * 47;
      const LONG y = 100 + (g / 100) * 160;
      CmdDrawBitmapRows(page.job.get(), x, y, 40, 50, glyph.data(), 5, 0, 50, x, x + 40, 1,
                        scratch);
    }
    pixels += 4000 * 40 * 50;
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_DenseTextGlyphBitmaps)->Unit(benchmark::kMillisecond);

void BM_PolygonFill(benchmark::State& state) {
  Page page;
  CmdSetRop(page.job.get(), 'n', 'o');
  const RmJobPoint star[] = {{2480, 200}, {3900, 6800}, {300, 2600}, {4660, 2600}, {1060, 6800}};
  const RECTL clip{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    CmdFillPolygon(page.job.get(), star, 5, clip, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{kWidth} * kHeight);
}
BENCHMARK(BM_PolygonFill)->Unit(benchmark::kMillisecond);

// A flattened circle of 720 vertices filling most of the page's width: every
// vertex lies on a row, so the scan meets vertices on about every tenth row.
void BM_PolygonFillCircle(benchmark::State& state) {
  Page page;
  CmdSetRop(page.job.get(), 'n', 'o');
  std::vector<RmJobPoint> circle(720);
  for (std::size_t i = 0; i < circle.size(); ++i) {
    const double a = 2 * 3.14159265358979 * static_cast<double>(i) / circle.size();
    circle[i] = RmJobPoint{static_cast<LONG>(2480 + 2300 * std::cos(a)),
                           static_cast<LONG>(3508 + 2300 * std::sin(a))};
  }
  const RECTL clip{0, 0, kWidth, kHeight};
  for (auto _ : state) {
    CmdFillPolygon(page.job.get(), circle.data(), static_cast<LONG>(circle.size()), clip, 0);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t{4600} * 4600);
}
BENCHMARK(BM_PolygonFillCircle)->Unit(benchmark::kMillisecond);

}  // namespace
