// The stages between labelling and the segmentation's decisions, on the
// labels of an A4 text page rendered by Ghostscript at 300 and 600 dpi:
// - inside: per-label histograms of a grey page under run-length labels
//   (RstLabelHistogramForAllLabelRLE), which reads only the rows with runs;
// - contour: the outer-contour histograms (three-row walk);
// - thin lines: RstRemoveThinLine at the thin-line width of the strip
//   segmentation (50 at 400 dpi, scaled), with its block search, and the
//   label image read out;
// - remove runs: RstRemoveLabelRLE dropping every label of fewer than 20
//   pixels with renumbering, and its lines read out.
// The labels, their rectangles and the grey page are made once and served
// without copying; each iteration times the create (which measures) and, for
// the removals, the reading. Reports megapixels per second and the peak heap of the stage.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bench/raster/HeapCount.h"
#include "bench/raster/codec/BenchPageNodes.h"
#include "bench/raster/codec/CcittRealPages.h"
#include "raster/core/RstCreateEnd.h"
#include "raster/core/RstNodeHolder.h"
#include "raster/segment/RstLabelHistogram.h"
#include "raster/segment/RstLabeling.h"
#include "raster/segment/RstLabelingRLE.h"
#include "raster/segment/RstModifyLabelRLE.h"
#include "raster/segment/RstRemoveLabel.h"

namespace {

enum Stage { kInside, kContour, kThinLines, kRemoveRuns };

// Lines held by the benchmark, served without copying them, so that making a
// source for each iteration costs no allocation of its own.
class SharedLines : public RstRead {
 public:
  static SharedLines* create(const RstTestSource::Config& lines) {
    RstNodeHolder<SharedLines> holder(new (std::nothrow) SharedLines(lines));
    return rst_create_end(holder);
  }
  void header(RstHeader& header) override { header = lines_.header; }
  unsigned read(void* line) override {
    if (row_ >= lines_.lines.size()) return 0;
    const std::vector<uint8_t>& src = lines_.lines[row_++];
    std::memcpy(line, src.data(), src.size());
    return static_cast<unsigned>(src.size());
  }
  unsigned skip(unsigned n) override {
    const size_t left = lines_.lines.size() - row_;
    const unsigned passed = n < left ? n : static_cast<unsigned>(left);
    row_ += passed;
    return passed;
  }
  void reset() override { row_ = 0; }
  unsigned line_bytes() override {
    return lines_.line_bytes != 0 ? lines_.line_bytes : RstRead::line_bytes();
  }

 private:
  explicit SharedLines(const RstTestSource::Config& lines) : lines_(lines) {}
  ~SharedLines() override = default;

  const RstTestSource::Config& lines_;
  size_t row_ = 0;
};

// Everything a stage reads, made once per resolution.
struct Inputs {
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t count = 0;
  RstTestSource::Config grey;
  RstTestSource::Config runs;  // run-length label lines
  RstTestSource::Config raw;   // raw label lines
  std::vector<RstLabelRect> rects;
};

const Inputs* inputs(int dpi) {
  static std::unique_ptr<Inputs> made[2];
  std::unique_ptr<Inputs>& slot = made[dpi == 600];
  if (slot) return slot.get();
  const ccitt_bench::Page* page = ccitt_bench::real_page(
      dpi == 600 ? ccitt_bench::RealPage::kText600 : ccitt_bench::RealPage::kText300);
  if (!page) return nullptr;
  auto in = std::make_unique<Inputs>();
  in->width = page->width;
  in->height = page->height;
  // Grey: ink dark, paper light, both with a little texture.
  in->grey.header =
      RstHeader(page->width, page->height, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  for (uint32_t y = 0; y < page->height; ++y) {
    std::vector<uint8_t> line(page->width);
    for (uint32_t x = 0; x < page->width; ++x) {
      const bool ink = page->rows[y][x / 8] & (0x80 >> (x % 8));
      line[x] = static_cast<uint8_t>((ink ? 30 : 220) + (x * 7 + y * 13) % 16);
    }
    in->grey.lines.push_back(std::move(line));
  }
  {
    std::unique_ptr<RstRead, RstEnd> labels(RstGetLabelRectInfoRLE::create(
        ccitt_bench::rows_source(page->width, page->rows), &in->count, &in->rects));
    if (!labels) return nullptr;
    labels->header(in->runs.header);
    in->runs.line_bytes = labels->line_bytes();
    in->runs.lines = rst_test_read_all(labels.get(), page->height);
  }
  {
    int32_t count = 0;
    std::vector<RstLabelRect> same_rects;
    std::unique_ptr<RstRead, RstEnd> labels(RstGetLabelRectInfo::create(
        ccitt_bench::rows_source(page->width, page->rows), 255, &count, &same_rects));
    if (!labels) return nullptr;
    labels->header(in->raw.header);
    in->raw.lines = rst_test_read_all(labels.get(), page->height);
  }
  slot = std::move(in);
  return slot.get();
}

void BM_LabelStage(benchmark::State& state, Stage stage) {
  const int dpi = static_cast<int>(state.range(0));
  const Inputs* in = inputs(dpi);
  if (!in) {
    state.SkipWithError("the page could not be rendered or labelled");
    return;
  }
  const auto count = static_cast<int32_t>(in->count);
  std::vector<uint8_t> line(uint64_t{in->width} * 12 + 12);
  int64_t peak = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RstRead* grey = stage <= kContour ? SharedLines::create(in->grey) : nullptr;
    RstRead* labels = SharedLines::create(stage == kThinLines ? in->raw : in->runs);
    std::vector<RstLabelRect> rects = in->rects;
    std::vector<RstLabelRect*> pointers;
    if (stage == kThinLines) {
      for (const RstLabelRect& r : rects) pointers.push_back(new RstLabelRect(r));
    } else if (stage == kRemoveRuns) {
      for (RstLabelRect& r : rects) {
        if (r.area < 20) r = RstLabelRect{0, 0, 0, 0, 0};
      }
    }
    std::vector<RstHistogramDataArray> arrays;
    RstHistogramDataArray ring(count, 8);
    const int64_t before = bench_heap::start();
    state.ResumeTiming();
    std::unique_ptr<RstRead, RstEnd> node;
    switch (stage) {
      case kInside:
        node.reset(RstLabelHistogramForAllLabelRLE::create(grey, labels, &arrays, count));
        break;
      case kContour:
        node.reset(RstLabelHistogramForAllLabelOuterContourRLE::create(grey, labels, &ring, count));
        break;
      case kThinLines:
        node.reset(RstRemoveThinLine::create(labels, &pointers, 50 * dpi / 400, true));
        break;
      case kRemoveRuns:
        node.reset(RstRemoveLabelRLE::create(labels, &rects, true));
        break;
    }
    if (!node) {
      state.SkipWithError("create failed");
      return;
    }
    if (stage >= kThinLines) benchmark::DoNotOptimize(ccitt_bench::drain(node.get(), line));
    peak = bench_heap::peak_since(before);
    state.PauseTiming();
    node.reset();
    rst_free_label_rects(pointers);
    state.ResumeTiming();
  }
  const double pixels = static_cast<double>(in->width) * in->height;
  state.counters["Mpx/s"] = benchmark::Counter(
      pixels * static_cast<double>(state.iterations()) / 1e6, benchmark::Counter::kIsRate);
  state.counters["peak_MiB"] = static_cast<double>(peak) / (1024.0 * 1024.0);
  state.counters["labels"] = in->count;
}

void Resolutions(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dpi"});
  for (int dpi : {300, 600}) b->Args({dpi});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK_CAPTURE(BM_LabelStage, inside, kInside)->Apply(Resolutions);
BENCHMARK_CAPTURE(BM_LabelStage, contour, kContour)->Apply(Resolutions);
BENCHMARK_CAPTURE(BM_LabelStage, thin_lines, kThinLines)->Apply(Resolutions);
BENCHMARK_CAPTURE(BM_LabelStage, remove_runs, kRemoveRuns)->Apply(Resolutions);

}  // namespace
