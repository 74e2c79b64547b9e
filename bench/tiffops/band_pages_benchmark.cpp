// A4 pages at 600 dpi (4960 x 7016) built from 64-line bands through the
// page-file library's three band operations, as the graphics library calls
// them: each drawn band is scaled and written, joined below the page image
// built so far, and blank bands are skipped and stand as white bands above
// the next band drawn. Items are pages. The counter max_rss_growth_kB is how
// far the process's peak resident size rose over the page's own rows (the
// page image lives in files; memory stays with the lines of the pipelines).
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/raster/codec/CcittBenchPages.h"
#include "platform/system/system_root.h"
#include "tiffops/common/PageExportGuard.h"
#include "tiffops/common/PageSlotName.h"
#include "tiffops/tarnel/TarnelPages.h"

namespace {

constexpr uint32_t kBand = 64;

long max_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

void BM_BandsToPage(benchmark::State& state) {
  const ccitt_bench::Page& page = ccitt_bench::page(600, static_cast<int>(state.range(0)));
  const uint32_t row = (page.width + 7) / 8;
  // The bands as the renderer hands them over: kBand rows each.
  std::vector<std::vector<uint8_t>> bands;
  std::vector<bool> blank;
  for (uint32_t top = 0; top < page.height; top += kBand) {
    std::vector<uint8_t> bits(std::size_t{row} * kBand, 0);
    const uint32_t rows = std::min(kBand, page.height - top);
    for (uint32_t y = 0; y < rows; ++y) {
      std::memcpy(bits.data() + std::size_t{y} * row, page.rows[top + y].data(), row);
    }
    blank.push_back(std::all_of(bits.begin(), bits.end(), [](uint8_t b) { return b == 0; }));
    bands.push_back(std::move(bits));
  }
  platform::ScopedTestRoot root;
  const std::string work = root.path() + "/tmp/MARLET";
  std::filesystem::create_directories(work);
  PageOutputParams block;
  WorkDirBuffer dirs;
  const long before = max_rss_kb();
  for (auto _ : state) {
    std::memset(&block, 0, sizeof block);
    std::memset(&dirs, 0, sizeof dirs);
    set_page_slot(dirs.workFolder, work);
    block.resolution = block.deviceResolution = block.outputResolution = 600;
    block.zoomX = block.zoomY = 1000;
    block.pageWidth = page.width;
    block.pageHeight = page.height;
    block.bandWidth = page.width;
    block.bandHeight = kBand;
    uint32_t skipped = 0;
    bool ok = true;
    for (uint32_t b = 0; b < bands.size() && ok; ++b) {
      if (blank[b]) {
        ++skipped;
        continue;
      }
      const bool existed = block.blackImage[0] != '\0';
      block.bandNumber = b + 1;
      block.blackPlane = block.redPlane = bands[b].data();
      ok = run_page_export(0, [&] { return create_tiff_data(&block, &dirs); }) == 1;
      if (ok && skipped > 0) {
        // One white block of the skipped rows.
        block.whiteRows = kBand * skipped;
        ok = run_page_export(
                 0, [&] { return combine_white_tiff(&block, &dirs, existed ? 0 : 1); }) == 1;
        block.whiteRows = 0;
        skipped = 0;
      }
      if (ok && existed)
        ok = run_page_export(0, [&] { return combine_draw_tiff(&block, &dirs); }) == 1;
    }
    if (!ok) {
      state.SkipWithError("a band operation failed");
      break;
    }
    std::filesystem::remove(block.blackImage);
    std::filesystem::remove(block.redImage);
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["max_rss_growth_kB"] = static_cast<double>(max_rss_kb() - before);
}

// Page 0: text; 1: dithered picture. Every band drawn decodes and re-codes
// the page image built so far, so the dithered page takes minutes in the
// sanitizer build, where the benchmarks only run once to prove they work:
// there it runs the text page alone.
#ifdef NDEBUG
BENCHMARK(BM_BandsToPage)
    ->ArgName("page")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
#else
BENCHMARK(BM_BandsToPage)->ArgName("page")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace
