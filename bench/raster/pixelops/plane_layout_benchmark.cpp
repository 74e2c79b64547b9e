// Speed of the line-layout stages on A4 pages at 200, 300 and 600 dpi, each
// pulled through its node from a source of seeded random lines: 16-bit
// pixels unpacked by 5-5-5 masks (beside the same unpacking by shifts per
// pixel, the form the per-byte tables replace) and three 8-bit planes merged.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/pixelops/RstMerge8bitPlanes.h"
#include "raster/pixelops/RstUnpackPixel16To24.h"

namespace {

struct Page {
  std::uint32_t width;
  std::uint32_t height;
};

// A4, 210 x 297 mm, at `dpi`.
Page a4(int dpi) {
  return {static_cast<std::uint32_t>(210.0 / 25.4 * dpi),
          static_cast<std::uint32_t>(297.0 / 25.4 * dpi)};
}

// Sixteen seeded random lines of `bytes`, repeated down the page.
std::vector<std::vector<std::uint8_t>> random_lines(std::size_t bytes, std::uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<std::vector<std::uint8_t>> lines(16, std::vector<std::uint8_t>(bytes));
  for (auto& line : lines) {
    for (auto& b : line) b = static_cast<std::uint8_t>(rng());
  }
  return lines;
}

class RepeatSource : public RstRead {
 public:
  RepeatSource(const RstHeader& header, const std::vector<std::vector<std::uint8_t>>* lines)
      : header_(header), lines_(lines) {}
  void header(RstHeader& header) override { header = header_; }
  unsigned read(void* line) override {
    if (next_ >= header_.height) return 0;
    const auto& row = (*lines_)[next_++ % lines_->size()];
    std::memcpy(line, row.data(), row.size());
    return static_cast<unsigned>(row.size());
  }
  void reset() override { next_ = 0; }
  // The stored line: two bytes a pixel for the packed 16-bit lines.
  unsigned line_bytes() override { return static_cast<unsigned>(lines_->front().size()); }

 private:
  RstHeader header_;
  const std::vector<std::vector<std::uint8_t>>* lines_;
  std::uint32_t next_ = 0;
};

RstRead* source(const RstHeader& h, const std::vector<std::vector<std::uint8_t>>* lines) {
  auto* s = new RepeatSource(h, lines);
  rst_initiate_once(s);
  return s;
}

void drain(RstRead* node, benchmark::State& state) {
  std::unique_ptr<RstRead, RstEnd> chain(node);
  if (!chain) {
    state.SkipWithError("create failed");
    return;
  }
  std::vector<std::uint8_t> line(chain->line_bytes());
  while (chain->read(line.data()) != 0) benchmark::DoNotOptimize(line.data());
}

void set_pixels(benchmark::State& state, const Page& page) {
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * page.width * page.height);
}

void BM_Unpack16To24(benchmark::State& state) {
  const Page page = a4(static_cast<int>(state.range(0)));
  const RstHeader h(page.width, page.height, 5, 3, RstEncodeType::kRaw, RstColorType::rgb());
  const auto lines = random_lines(2 * std::size_t{page.width}, 16);
  for (auto _ : state)
    drain(RstUnpackPixel16To24::create(source(h, &lines), 0x7C00, 0x03E0, 0x001F), state);
  set_pixels(state, page);
}

// The peer: the same unpacking with a mask, a shift and a scale per channel.
void BM_Unpack16To24ByShifts(benchmark::State& state) {
  const Page page = a4(static_cast<int>(state.range(0)));
  const auto lines = random_lines(2 * std::size_t{page.width}, 16);
  std::vector<std::uint8_t> out(3 * std::size_t{page.width});
  const std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
  const std::uint32_t shifts[3] = {10, 5, 0};
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < page.height; ++y) {
      const std::uint8_t* in = lines[y % lines.size()].data();
      for (std::uint32_t x = 0; x < page.width; ++x) {
        const std::uint32_t w = in[2 * x] | (std::uint32_t{in[2 * x + 1]} << 8);
        for (int c = 0; c < 3; ++c)
          out[3 * x + c] = static_cast<std::uint8_t>(((w & masks[c]) >> shifts[c]) << 3);
      }
      benchmark::DoNotOptimize(out.data());
    }
  }
  set_pixels(state, page);
}

void BM_Merge3Planes(benchmark::State& state) {
  const Page page = a4(static_cast<int>(state.range(0)));
  const RstHeader h(page.width, page.height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  const auto y = random_lines(page.width, 1);
  const auto cb = random_lines(page.width, 2);
  const auto cr = random_lines(page.width, 3);
  for (auto _ : state) {
    drain(RstMerge8bitPlanes::create({source(h, &y), source(h, &cb), source(h, &cr)},
                                     RstColorType::ycbcr()),
          state);
  }
  set_pixels(state, page);
}

}  // namespace

BENCHMARK(BM_Unpack16To24)->Arg(200)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Unpack16To24ByShifts)->Arg(200)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge3Planes)->Arg(200)->Arg(300)->Arg(600)->Unit(benchmark::kMillisecond);
