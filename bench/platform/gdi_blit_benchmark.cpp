// The application side's pixel work as the UI library and the preview do
// it: the transparent drawing of a setting picture (a magenta mask made with
// PatBlt, DSTINVERT and SRCINVERT, then SRCAND, DSTINVERT, SRCAND and
// SRCPAINT) on 32-bit memory bitmaps, and a preview page (A4 at 100 dpi, a
// 24-bit bottom-up DIB) drawn with StretchDIBits at 1:1 and enlarged 3:2.
// Reports target pixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "platform/gdi/gdi_api.h"

namespace {

struct Memory {
  Memory(int w, int h) {
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateCompatibleBitmap(dc, w, h);
    old = SelectObject(dc, bitmap);
  }
  ~Memory() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  HDC dc;
  HBITMAP bitmap;
  HGDIOBJ old;
};

void BM_TransparentPicture(benchmark::State& state) {
  const int w = int(state.range(0)), h = int(state.range(1));
  Memory target(w, h), picture(w, h), mask(w, h);
  PatBlt(picture.dc, 0, 0, w, h, WHITENESS);
  HBRUSH magenta = CreateSolidBrush(RGB(255, 0, 255));
  for (auto _ : state) {
    HGDIOBJ old = SelectObject(mask.dc, magenta);
    PatBlt(mask.dc, 0, 0, w, h, PATCOPY);
    SelectObject(mask.dc, old);
    PatBlt(mask.dc, 0, 0, w, h, DSTINVERT);
    BitBlt(mask.dc, 0, 0, w, h, picture.dc, 0, 0, SRCINVERT);
    BitBlt(target.dc, 0, 0, w, h, mask.dc, 0, 0, SRCAND);
    PatBlt(mask.dc, 0, 0, w, h, DSTINVERT);
    BitBlt(picture.dc, 0, 0, w, h, mask.dc, 0, 0, SRCAND);
    BitBlt(target.dc, 0, 0, w, h, picture.dc, 0, 0, SRCPAINT);
  }
  DeleteObject(magenta);
  state.SetItemsProcessed(std::int64_t(state.iterations()) * w * h);
}
BENCHMARK(BM_TransparentPicture)->Args({300, 200})->Args({1024, 768});

void BM_StretchDIBitsPreviewPage(benchmark::State& state) {
  const int w = 827, h = 1169;  // A4 at 100 dpi
  const int stride = (24 * w + 31) / 32 * 4;
  std::vector<BYTE> bits(std::size_t(stride) * h);
  std::mt19937 rng(5);
  for (BYTE& b : bits) b = BYTE(rng());
  BITMAPINFO info{};
  info.bmiHeader = BITMAPINFOHEADER{40, w, h, 1, 24, BI_RGB, 0, 3780, 3780, 0, 0};
  const int tw = int(w * state.range(0) / 100), th = int(h * state.range(0) / 100);
  Memory target(tw, th);
  for (auto _ : state)
    benchmark::DoNotOptimize(StretchDIBits(target.dc, 0, 0, tw, th, 0, 0, w, h, bits.data(), &info,
                                           DIB_RGB_COLORS, SRCCOPY));
  state.SetItemsProcessed(std::int64_t(state.iterations()) * tw * th);
}
BENCHMARK(BM_StretchDIBitsPreviewPage)->Arg(100)->Arg(150);

}  // namespace
