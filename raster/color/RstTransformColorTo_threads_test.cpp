// The process-wide matrices of the conversion graph are made on first use.
// This program's first conversions run on several threads at once, so that
// each matrix is first asked for concurrently; every thread must get the
// same pixels as a conversion made afterwards on one thread.
#include <gtest/gtest.h>

#include <cstdint>
#include <latch>
#include <thread>
#include <vector>

#include "raster/color/ColorTestKit.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstColorType.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Pair {
  const RstColorType* source;
  const RstColorType* target;
};

// Every pair whose chain uses one of the shared matrices.
std::vector<Pair> pairs() {
  return {{RstColorType::rgb(), RstColorType::gray()},
          {RstColorType::rgb(), RstColorType::cmyk()},
          {RstColorType::gray(), RstColorType::rgb()},
          {RstColorType::cmyk(), RstColorType::rgb()},
          {RstColorType::cmyk(), RstColorType::gray()},
          {RstColorType::cmyk(), RstColorType::gray_reverse()}};
}

Bytes convert(const Pair& p) {
  const auto channels = static_cast<std::uint32_t>(p.source->channels());
  Bytes line;
  for (std::uint32_t i = 0; i < 16 * channels; ++i)
    line.push_back(static_cast<std::uint8_t>(i * 37));
  RstRead* src = color_test_source(color_test_header(16, 1, 8, channels, p.source), {line});
  RstRead* node = RstTransformColorTo::create(src, p.target);
  if (!node) {
    src->end();
    return {};
  }
  const Lines lines = color_test_drain(node);
  return lines.empty() ? Bytes() : lines[0];
}

TEST(RstTransformColorTo, SharedMatricesUnderConcurrentFirstUse) {
  constexpr int kThreads = 8;
  const std::vector<Pair> all = pairs();
  std::vector<std::vector<Bytes>> results(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      // Each thread begins with another pair, so every matrix is wanted by
      // several threads in the first moments.
      for (std::size_t i = 0; i < all.size(); ++i) {
        results[t].push_back(convert(all[(i + t) % all.size()]));
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int t = 0; t < kThreads; ++t) {
    for (std::size_t i = 0; i < all.size(); ++i) {
      const Bytes expected = convert(all[(i + t) % all.size()]);
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(expected, results[t][i]) << "thread " << t << ", pair " << (i + t) % all.size();
    }
  }
}

}  // namespace
