// The band rasteriser on an A4 page at 600 dpi held in one band: a full-page
// grey fill, the 1-bit glyph rows of a dense text page, and polygon fills.
// One iteration is one page. The goals are shares of a 25 ms page: the glyph
// rows in at most 3 ms, the grey fill in at most 4 ms, and no heap
// allocation per call: "heap_bytes" is the most heap held at once above
// what was held before the page, over all pages of a run (0: nothing was
// allocated). A polygon fill keeps its work arrays in the job from one fill
// to the next: one page is drawn before the run, and "kept_bytes" is the
// block the job holds.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "bench/raster/HeapCount.h"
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

// Runs `page` once per iteration and reports pixels and the heap held.
template <typename F>
void RunPages(benchmark::State& state, std::int64_t pixelsPerPage, F&& page) {
  const std::int64_t before = bench_heap::start();
  for (auto _ : state) {
    page();
    benchmark::ClobberMemory();
  }
  state.counters["heap_bytes"] = static_cast<double>(bench_heap::peak_since(before));
  state.SetItemsProcessed(state.iterations() * pixelsPerPage);
}

// A full-page fill: BandFillRect over every row, as a page-sized rectangle
// of a grey (a halftone pattern) or of black (solid) is drawn.
void BM_FullPageFill(benchmark::State& state) {
  Page page;
  CmdSetRop(page.job.get(), 'n', state.range(1) != 0 ? 'o' : 'c');
  CmdSetFillGrey(page.job.get(), static_cast<int>(state.range(0)));
  RunPages(state, std::int64_t{kWidth} * kHeight, [&] {
    BandFillRect(page.job.get(), POINTL{0, 0}, POINTL{kWidth, kHeight});
  });
}
BENCHMARK(BM_FullPageFill)
    ->ArgNames({"grey", "or"})
    ->Args({128, 0})
    ->Args({128, 1})
    ->Args({0, 0})
    ->Unit(benchmark::kMillisecond);

// A dense text page: 10 pt type at 600 dpi (an em of 83 pixels), 60 lines of
// 95 glyphs each on a 100-row line pitch and a 43-pixel advance, every glyph
// a 40 x 58 bitmap chosen from 64 shapes, OR-ed in.
struct DenseText {
  static constexpr int kLines = 60, kPerLine = 95, kPitch = 100, kAdvance = 43;
  static constexpr int kGlyphW = 40, kGlyphH = 58, kGlyphRowBytes = (kGlyphW + 7) / 8;
  static constexpr int kShapes = 64;
  static constexpr std::int64_t kPixels = std::int64_t{kLines} * kPerLine * kGlyphW * kGlyphH;
  std::vector<BYTE> shapes;
  std::vector<int> text;
  DenseText() {
    std::mt19937 random(7);
    shapes.resize(std::size_t{kShapes} * kGlyphRowBytes * kGlyphH);
    for (BYTE& b : shapes) b = static_cast<BYTE>(random());
    text.resize(std::size_t{kLines} * kPerLine);
    for (int& shape : text) shape = static_cast<int>(random() % kShapes);
  }
  // Calls draw(x, top, glyph) for every glyph of the page.
  template <typename F>
  void ForEachGlyph(F&& draw) const {
    for (int line = 0; line < kLines; ++line) {
      const LONG top = 300 + line * kPitch;
      for (int g = 0; g < kPerLine; ++g) {
        const LONG x = 300 + g * kAdvance;
        draw(x, top,
             shapes.data() +
                 std::size_t(text[std::size_t(line) * kPerLine + g]) * kGlyphRowBytes * kGlyphH);
      }
    }
  }
};

// The dense text page with each row going through a copy and CmdDrawBits,
// as the text back end draws an unclipped glyph row by row.
void BM_DenseTextGlyphRows(benchmark::State& state) {
  using T = DenseText;
  const T dense;
  Page page;
  CmdSetRop(page.job.get(), 'n', 'o');
  RunPages(state, T::kPixels, [&] {
    BYTE row[T::kGlyphRowBytes + 1];
    dense.ForEachGlyph([&](LONG x, LONG top, const BYTE* glyph) {
      for (int r = 0; r < T::kGlyphH; ++r) {
        std::memcpy(row, glyph + r * T::kGlyphRowBytes, T::kGlyphRowBytes);
        CmdDrawBits(page.job.get(), x, top + r, T::kGlyphW, T::kGlyphH, row, 0);
      }
    });
  });
}
BENCHMARK(BM_DenseTextGlyphRows)->Unit(benchmark::kMillisecond);

// The same page with each glyph's rows drawn in one call, as the text back
// end draws them.
void BM_DenseTextGlyphBitmaps(benchmark::State& state) {
  using T = DenseText;
  const T dense;
  Page page;
  CmdSetRop(page.job.get(), 'n', 'o');
  RunPages(state, T::kPixels, [&] {
    BYTE scratch[T::kGlyphRowBytes];
    dense.ForEachGlyph([&](LONG x, LONG top, const BYTE* glyph) {
      CmdDrawBitmapRows(page.job.get(), x, top, T::kGlyphW, T::kGlyphH, glyph, T::kGlyphRowBytes, 0,
                        T::kGlyphH, x, x + T::kGlyphW, 0, scratch);
    });
  });
}
BENCHMARK(BM_DenseTextGlyphBitmaps)->Unit(benchmark::kMillisecond);

// Runs polygon fills by RunPages after one page that lets the job make
// its work arrays, and reports the block it keeps.
template <typename F>
void RunPolygonPages(benchmark::State& state, Page& page, std::int64_t pixelsPerPage, F&& fill) {
  fill();
  RunPages(state, pixelsPerPage, fill);
  state.counters["kept_bytes"] = static_cast<double>(page.job->scanWorkBytes);
  CmdFreeScanWork(page.job.get());
}

void BM_PolygonFill(benchmark::State& state) {
  Page page;
  CmdSetRop(page.job.get(), 'n', 'o');
  const RmJobPoint star[] = {{2480, 200}, {3900, 6800}, {300, 2600}, {4660, 2600}, {1060, 6800}};
  const RECTL clip{0, 0, kWidth, kHeight};
  RunPolygonPages(state, page, std::int64_t{kWidth} * kHeight,
                  [&] { CmdFillPolygon(page.job.get(), star, 5, clip, 0); });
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
  RunPolygonPages(state, page, std::int64_t{4600} * 4600, [&] {
    CmdFillPolygon(page.job.get(), circle.data(), static_cast<LONG>(circle.size()), clip, 0);
  });
}
BENCHMARK(BM_PolygonFillCircle)->Unit(benchmark::kMillisecond);

}  // namespace
