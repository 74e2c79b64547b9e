// The page the colour benchmarks convert: A4 at 300 dpi of seeded random
// 8-bit RGB pixels, made once per program, and the counters every benchmark
// of it reports.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

inline constexpr std::uint32_t kBenchPageWidth = 2480;  // A4 at 300 dpi
inline constexpr std::uint32_t kBenchPageHeight = 3508;

using BenchLines = std::vector<std::vector<std::uint8_t>>;

inline const BenchLines& bench_rgb_page() {
  static const BenchLines lines = [] {
    std::mt19937 rng(300);
    BenchLines l(kBenchPageHeight, std::vector<std::uint8_t>(std::size_t{kBenchPageWidth} * 3));
    for (auto& line : l) {
      for (auto& b : line) b = static_cast<std::uint8_t>(rng());
    }
    return l;
  }();
  return lines;
}

// Pixels and input bytes per second of whole pages.
inline void bench_set_page_counters(benchmark::State& state) {
  const auto pixels =
      static_cast<std::int64_t>(state.iterations()) * kBenchPageWidth * kBenchPageHeight;
  state.SetItemsProcessed(pixels);
  state.SetBytesProcessed(pixels * 3);
}
