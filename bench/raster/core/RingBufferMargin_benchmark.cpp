// Line ring buffers sliding a 3 x 3 and a 5 x 5 window over an 8-bit grey A4
// page, and margins joined to a 1-bit A4 page (side by side at a bit offset,
// and stacked), at 200, 300 and 600 dpi. Pixels per second of the page.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstRingBuffer.h"
#include "raster/geometry/RstAppendMargin.h"

namespace {

// Two groups of benchmarks pull a synthetic page through a node, at a resolution taken from the
// first benchmark argument. The ring buffer runs build a new ring over a rewound source in each
// iteration and advance it once per page line. The margin runs build their node once, then reset
// it and read it to the end each time. Both rely on PageSource, whose reset() must come before
// every further pass.
struct A4 {
  uint32_t width;
  uint32_t height;
};

// The casts drop the fraction: at 150 dpi, 8.27 * 150 = 1240.5 would give 1240.
A4 a4(int dpi) { return {static_cast<uint32_t>(8.27 * dpi), static_cast<uint32_t>(11.69 * dpi)}; }

// Page source: 64 seeded lines handed out in turn, so reading costs one copy.
class PageSource : public RstRead {
 public:
  // The constructor is private, so every node made here has gone through initiate_once().
  static PageSource* make(const RstHeader& h) {
    auto* node = new PageSource(h);
    node->initiate_once();
    return node;
  }
  void header(RstHeader& h) override { h = header_; }
  unsigned read(void* line) override {
    if (next_ >= header_.height) return 0;
    std::memcpy(line, lines_[next_++ % lines_.size()].data(), bytes_);
    return bytes_;
  }
  void reset() override { next_ = 0; }
  unsigned line_bytes() override { return bytes_; }

 private:
  // bytes_ is declared after header_ and before lines_, and the body needs it to size each line.
  explicit PageSource(const RstHeader& h)
      : header_(h), bytes_(static_cast<unsigned>(h.raw_line_bytes())), lines_(64) {
    std::mt19937 rng(7);
    for (auto& line : lines_) {
      line.resize(bytes_);
      for (auto& b : line) b = static_cast<uint8_t>(rng());
    }
  }
  ~PageSource() override = default;

  RstHeader header_;
  unsigned bytes_;
  std::vector<std::vector<uint8_t>> lines_;
  uint32_t next_ = 0;
};

template <class Ring>
void BM_RingBuffer(benchmark::State& state) {
  const A4 page = a4(static_cast<int>(state.range(0)));
  const uint32_t size = static_cast<uint32_t>(state.range(1));
  // The source stays owned here and serves every iteration; the rings only get a plain pointer to
  // it.
  std::unique_ptr<PageSource, RstEnd> source(
      PageSource::make(RstHeader(page.width, page.height, 8, 1, 0, RstColorType::gray())));
  // size / 2 is the middle of the window: 1 for size 3, 2 for size 5.
  const RstRingBufferSpec spec{size, size, size / 2, size / 2};
  const uint8_t fill = 255;
  uint64_t sum = 0;
  for (auto _ : state) {
    // The last pass used up the page, so rewind before a new ring is built on the source. Building
    // the ring counts in the measured time.
    source->reset();
    std::unique_ptr<RstRingBuffer> ring;
    // Only the branch that fits Ring is compiled, so the two constructors can take different
    // arguments.
    if constexpr (std::is_same_v<Ring, RstRingBufferConstantFill>) {
      ring = std::make_unique<Ring>(source.get(), spec, &fill);
    } else {
      ring = std::make_unique<Ring>(source.get(), spec);
    }
    for (uint32_t y = 0; y < page.height; ++y) {
      if (!ring->advance()) state.SkipWithError("advance failed");
      // Touches one byte per line, at a moving column, so that the result of each advance is used.
      sum += ring->line(0)[y % ring->line_length()];
    }
  }
  benchmark::DoNotOptimize(sum);
  state.SetItemsProcessed(int64_t(state.iterations()) * page.width * page.height);
}

void ring_args(benchmark::internal::Benchmark* b) {
  for (int dpi : {200, 300, 600}) {
    for (int size : {3, 5}) b->Args({dpi, size});
  }
}

BENCHMARK(BM_RingBuffer<RstRingBufferConstantFill>)
    ->Apply(ring_args)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RingBuffer<RstRingBufferOutlineCopy>)->Apply(ring_args)->Unit(benchmark::kMillisecond);

// Margins of 1/10 inch plus 3 pixels, so the page starts inside a byte.
void BM_Margin(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const bool stacking = state.range(1) != 0;
  const A4 page = a4(dpi);
  // Gives 23, 33 and 63 pixels at 200, 300 and 600 dpi, none a multiple of 8.
  const uint32_t margin = static_cast<uint32_t>(dpi / 10 + 3);
  const uint8_t colour = 0;
  PageSource* source =
      PageSource::make(RstHeader(page.width, page.height, 1, 1, 0, RstColorType::gray_reverse()));
  std::unique_ptr<RstRead, RstEnd> node(
      stacking ? RstAppendMarginHeight::create(source, margin, margin, &colour)
               : RstAppendMarginWidth::create(source, margin, margin, &colour));
  if (!node) {
    state.SkipWithError("margin not made");
    return;
  }
  std::vector<uint8_t> line(node->line_bytes());
  uint64_t lines = 0;
  for (auto _ : state) {
    // Without the reset, the source would still stand at its end and a second pass would find no
    // lines.
    node->reset();
    while (node->read(line.data()) != 0) ++lines;
  }
  benchmark::DoNotOptimize(lines);
  // The size comes from the joined node rather than from the page, so the rate refers to its
  // output.
  const RstHeader h(*node);
  state.SetItemsProcessed(int64_t(state.iterations()) * h.width * h.height);
}

BENCHMARK(BM_Margin)
    ->ArgsProduct({{200, 300, 600}, {0, 1}})
    ->ArgNames({"dpi", "stacked"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
