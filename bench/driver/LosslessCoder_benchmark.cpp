// The driver's lossless band-image coder side by side with zlib's deflate on
// the same 24-bit bands of a seeded A4 page at 200, 300 and 600 dpi (white
// paper, coloured boxes, short dark strokes like text, and a noisy photo
// region), in raw bytes per second; `ratio` is compressed over raw size.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

#include "driver/render/LosslessCoder.h"

namespace {

// Draws one synthetic band for a resolution and compresses it again and again, either row by row
// with the driver's coder or in one call with zlib. The band depends only on the resolution, so
// both coders get the same bytes for the same dpi. Buffers are made before the timed loop, and the
// ratio comes from the size the last iteration left.
constexpr int kBandRows = 64;

struct Band {
  int width = 0;
  std::vector<std::uint8_t> pixels;  // blue, green, red
};

Band MakeBand(int dpi) {
  Band b;
  // Whole-number division: 200 dpi gives 1654 pixels, 300 gives 2481 and 600 gives 4962.
  b.width = 827 * dpi / 100;  // 8.27 inches
  b.pixels.assign(static_cast<std::size_t>(b.width) * kBandRows * 3, 0xFF);
  // Every random choice below draws from this one generator, so an added or moved draw changes all
  // that follows it and makes ratios incomparable with earlier runs.
  std::mt19937 rng(static_cast<std::uint32_t>(dpi));
  auto put = [&](int x, int y, std::uint8_t bl, std::uint8_t g, std::uint8_t r) {
    // Boxes and strokes may start near an edge and run past it; without this test a pixel beyond
    // the right edge would land in the next row.
    if (x < 0 || x >= b.width || y < 0 || y >= kBandRows) return;
    std::uint8_t* p = &b.pixels[(static_cast<std::size_t>(y) * b.width + x) * 3];
    p[0] = bl;
    p[1] = g;
    p[2] = r;
  };
  // Boxes.
  for (int i = 0; i < 6; ++i) {
    const int x0 = static_cast<int>(rng() % b.width), w = b.width / 10;
    const auto c = static_cast<std::uint8_t>(rng());
    for (int y = 5; y < kBandRows - 5; ++y)
      for (int x = x0; x < x0 + w; ++x) put(x, y, c, static_cast<std::uint8_t>(c / 2), 200);
  }
  // Text-like strokes in the left half.
  for (int i = 0; i < b.width / 4; ++i) {
    const int x = static_cast<int>(rng() % (b.width / 2)), y = static_cast<int>(rng() % kBandRows);
    // Lengths grow with the resolution: 2 to 7 pixels at 200 dpi, 2 to 21 at 600. Below 30 dpi the
    // divisor would be 0.
    const int len = 2 + static_cast<int>(rng() % (dpi / 30));
    const bool across = rng() % 2 == 0;
    for (int k = 0; k < len; ++k) put(across ? x + k : x, across ? y : y + k, 20, 20, 20);
  }
  // A photo in the right quarter.
  for (int y = 0; y < kBandRows; ++y)
    for (int x = b.width * 3 / 4; x < b.width; ++x)
      put(x, y, static_cast<std::uint8_t>(x / 7 + rng() % 8), static_cast<std::uint8_t>(y * 3),
          static_cast<std::uint8_t>(128 + rng() % 16));
  return b;
}

void BM_LosslessCoder(benchmark::State& state) {
  const Band band = MakeBand(static_cast<int>(state.range(0)));
  std::vector<std::uint8_t> out(band.pixels.size() * 2);
  const std::size_t rowBytes = static_cast<std::size_t>(band.width) * 3;
  std::size_t used = 0;
  for (auto _ : state) {
    // The coder is created inside the loop, so its set-up is timed, as is the one compress2 does
    // internally.
    LosslessCoder* coder = LosslessCoderCreate(band.width, kBandRows, 24);
    used = 0;
    for (int y = 0; y < kBandRows; ++y)
      used += static_cast<std::size_t>(
          LosslessCoderEncodeRow(coder, band.pixels.data() + y * rowBytes, out.data() + used,
                                 static_cast<DWORD>(out.size() - used)));
    // `used` is both the total so far and the next write position, so the closing bytes follow the
    // last row and count in the ratio.
    used += static_cast<std::size_t>(
        LosslessCoderFinish(coder, out.data() + used, static_cast<DWORD>(out.size() - used)));
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * band.pixels.size()));
  state.counters["ratio"] = static_cast<double>(used) / static_cast<double>(band.pixels.size());
}

void BM_ZlibDeflate(benchmark::State& state) {
  const Band band = MakeBand(static_cast<int>(state.range(0)));
  const int level = static_cast<int>(state.range(1));
  // The bound is zlib's worst case for this input size, so the output fits at any level.
  std::vector<std::uint8_t> out(compressBound(band.pixels.size()));
  uLongf used = 0;
  for (auto _ : state) {
    // compress2 takes the capacity in `used` and replaces it with the compressed length; without
    // the reset the next iteration would be offered only that length as room.
    used = static_cast<uLongf>(out.size());
    compress2(out.data(), &used, band.pixels.data(), band.pixels.size(), level);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * band.pixels.size()));
  state.counters["ratio"] = static_cast<double>(used) / static_cast<double>(band.pixels.size());
}

BENCHMARK(BM_LosslessCoder)->Arg(200)->Arg(300)->Arg(600);
// The second argument is the zlib level; 600 dpi runs at both 1 and 6.
BENCHMARK(BM_ZlibDeflate)->Args({200, 1})->Args({300, 1})->Args({600, 1})->Args({600, 6});

}  // namespace
