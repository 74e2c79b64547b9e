// Halftoning a page for a 1-bit printer: EngStretchBlt in HALFTONE of an A4
// 300 dpi grey picture (a seeded smooth picture with noise) onto an A4
// 600 dpi 1-bit device surface whose driver takes the strips in DrvCopyBits,
// side by side with netpbm on the same pixels as a PGM file: pamscale 2,
// then pamditherbw -dither8 (its reading and writing included). Reports
// source pixels per second, and the largest image handed to the driver.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/testing/sink_driver.h"

namespace {

constexpr LONG kSrcW = 2480, kSrcH = 3508;  // A4 at 300 dpi
constexpr LONG kDstW = 4961, kDstH = 7016;  // A4 at 600 dpi

// A grey picture: gradients and soft discs, with seeded noise.
const std::vector<BYTE>& picture() {
  static const std::vector<BYTE> pixels = [] {
    std::vector<BYTE> p(std::size_t(kSrcW) * kSrcH);
    std::mt19937 rng(2024);
    std::uniform_int_distribution<int> noise(-12, 12);
    for (LONG y = 0; y < kSrcH; ++y) {
      for (LONG x = 0; x < kSrcW; ++x) {
        double v = 128 + 90 * std::sin(x / 210.0) * std::cos(y / 330.0) + (x + y) % 700 / 10.0;
        v += noise(rng);
        p[std::size_t(y) * kSrcW + x] = BYTE(std::clamp(v, 0.0, 255.0));
      }
    }
    return p;
  }();
  return pixels;
}

void BM_EngStretchBltHalftone(benchmark::State& state) {
  const std::vector<BYTE>& pixels = picture();
  HBITMAP hbm = EngCreateBitmap(SIZEL{kSrcW, kSrcH}, kSrcW, BMF_8BPP, BMF_TOPDOWN,
                                const_cast<BYTE*>(pixels.data()));
  SURFOBJ* src = EngLockSurface(reinterpret_cast<HSURF>(hbm));
  std::uint64_t largest = 0, checksum = 0;
  auto device = platform::gdi::testing::SinkDevice::create(
      kDstW, kDstH, 600, 7, [&](SURFOBJ*, SURFOBJ* s, CLIPOBJ*, XLATEOBJ*, RECTL* r, POINTL*) {
        largest = std::max<std::uint64_t>(largest, s->cjBits);
        checksum += static_cast<const BYTE*>(s->pvScan0)[0] + ULONG(r->top);
        return TRUE;
      });
  if (!device || src == nullptr) {
    state.SkipWithError("no device");
    return;
  }
  RECTL to{0, 0, kSrcW * 2, kSrcH * 2}, from{0, 0, kSrcW, kSrcH};
  POINTL origin{0, 0};
  for (auto _ : state) {
    if (!EngStretchBlt(device->surface(), src, nullptr, nullptr, nullptr, nullptr, &origin, &to,
                       &from, nullptr, HALFTONE)) {
      state.SkipWithError("EngStretchBlt failed");
      break;
    }
    benchmark::DoNotOptimize(checksum);
  }
  state.SetItemsProcessed(state.iterations() * std::uint64_t(kSrcW) * kSrcH);
  state.counters["strip_bytes"] = double(largest);
  device.reset();
  EngUnlockSurface(src);
  EngDeleteSurface(reinterpret_cast<HSURF>(hbm));
}

// pamscale 2 | pamditherbw -dither8 in their own processes.
void BM_NetpbmScaleDither(benchmark::State& state) {
  const std::vector<BYTE>& pixels = picture();
  char dir[] = "/tmp/halftone-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string in = std::string(dir) + "/page.pgm";
  const std::string out = std::string(dir) + "/page.pbm";
  {
    std::ofstream f(in, std::ios::binary);
    f << "P5\n" << kSrcW << " " << kSrcH << "\n255\n";
    f.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size()));
  }
  const std::string command = "pamscale 2 " + in + " | pamditherbw -dither8 > " + out;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("netpbm failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * std::uint64_t(kSrcW) * kSrcH);
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

BENCHMARK(BM_EngStretchBltHalftone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_NetpbmScaleDither)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
