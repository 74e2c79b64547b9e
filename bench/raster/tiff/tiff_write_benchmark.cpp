// Writing 1-bit A4 pages as MMR TIFF files in memory, side by side with
// libtiff writing the same pixels with Group 4: one page (200, 300 and 600
// dpi; dense text and a dithered picture from a seeded generator), and a
// 20-page file. Reports pixels per second and the file size; both write one
// strip per page.
#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "bench/raster/codec/CcittBenchPages.h"
#include "bench/raster/codec/LibtiffMemFile.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFMultiPageManager.h"

namespace {

// The formats above the TIFF writer's page choice register once, before any
// benchmark runs.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using ccitt_bench::Page;
using ccitt_bench::page;

// A source over a page held elsewhere: its rows are handed out without a copy
// of the page.
class PageSource : public RstRead {
 public:
  static PageSource* create(const Page& p) {
    auto* node = new (std::nothrow) PageSource(p);
    if (node != nullptr) node->initiate_once();
    return node;
  }
  void header(RstHeader& h) override {
    h = RstHeader(page_.width, page_.height, 1, 1, RstEncodeType::kRaw,
                  RstColorType::gray_reverse());
  }
  unsigned read(void* line) override {
    if (row_ >= page_.height) return 0;
    const auto& r = page_.rows[row_++];
    std::memcpy(line, r.data(), r.size());
    return static_cast<unsigned>(r.size());
  }
  void reset() override { row_ = 0; }

 protected:
  explicit PageSource(const Page& p) : page_(p) {}
  ~PageSource() override = default;

 private:
  const Page& page_;
  uint32_t row_ = 0;
};

// Writes one page through our writer; false when it failed.
bool write_ours(RstWrite* writer) {
  std::unique_ptr<RstWrite, RstEnd> w(writer);
  if (!w) return false;
  while (w->write() != 0) {
  }
  return w->status() == 1;
}

// range(0) dpi, range(1) 0 text or 1 picture, range(2) pages in the file.
void BM_Ours(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const Page& p = page(dpi, static_cast<int>(state.range(1)));
  const auto pages = static_cast<unsigned>(state.range(2));
  const RstWriteTIFFOption option(static_cast<unsigned>(dpi), static_cast<unsigned>(dpi), 3);
  int64_t size = 0;
  for (auto _ : state) {
    MemoryOutputStorage out;
    // A single page makes its own manager, as the page libraries do.
    std::unique_ptr<RstWriteTIFFMultiPageManager> manager(
        pages > 1 ? RstWriteTIFFMultiPageManager::create(&out, pages, 0x4949) : nullptr);
    for (unsigned i = 0; i < pages; ++i) {
      RstRead* source = PageSource::create(p);
      RstWrite* writer = manager ? RstWriteTIFF::create(source, manager.get(), &option)
                                 : RstWriteTIFF::create(source, &out, &option);
      if (!write_ours(writer)) {
        state.SkipWithError("write failed");
        return;
      }
    }
    manager.reset();
    size = out.size();
  }
  state.SetItemsProcessed(state.iterations() * pages * uint64_t{p.width} * p.height);
  state.counters["bytes"] = static_cast<double>(size);
}

void BM_Libtiff(benchmark::State& state) {
  const int dpi = static_cast<int>(state.range(0));
  const Page& p = page(dpi, static_cast<int>(state.range(1)));
  const auto pages = static_cast<unsigned>(state.range(2));
  TIFFSetWarningHandler(nullptr);
  LibtiffMemFile f;
  std::vector<uint8_t> row((p.width + 7) / 8);
  for (auto _ : state) {
    f.data.clear();
    TIFF* t = f.open("w");
    for (unsigned i = 0; i < pages; ++i) {
      if (pages > 1) TIFFSetField(t, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
      TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
      TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
      TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
      libtiff_write_bilevel_page(t, p, COMPRESSION_CCITTFAX4, row);
      TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    benchmark::DoNotOptimize(f.data.data());
  }
  state.SetItemsProcessed(state.iterations() * pages * uint64_t{p.width} * p.height);
  state.counters["bytes"] = static_cast<double>(f.data.size());
}

// Single pages of both kinds at three resolutions, then 20-page text files.
void Files(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dpi", "picture", "pages"});
  for (int dpi : {200, 300, 600}) {
    for (int kind : {0, 1}) b->Args({dpi, kind, 1});
  }
  for (int dpi : {200, 300}) b->Args({dpi, 0, 20});
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Ours)->Apply(Files);
BENCHMARK(BM_Libtiff)->Apply(Files);

}  // namespace
