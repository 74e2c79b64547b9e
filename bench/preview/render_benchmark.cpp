// The preview's fit render: an A4 page at 400 dpi (3307 x 4677, the text and
// the dithered picture of the CCITT benchmarks) read from its MMR page TIFF
// and rendered into the 752 x 660 fit box as the document does at open
// (mode 2, the fit zoom, display method 0: a dark-keeping reduction to half
// size, then linear scaling, 24-bit bottom-up DIB). Side by side with
// netpbm on the same TIFF: tifftopnm | pamscale -xyfit 752 660. Reading is
// included on both sides. Items are pixels of the page.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench/raster/codec/BenchPageNodes.h"
#include "platform/system/system_root.h"
#include "preview/pivlen/CRstInterface.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "tiffops/common/PagePipeline.h"

namespace {

constexpr int kDpi = 400;
constexpr int kBoxWidth = 752, kBoxHeight = 660;

const ccitt_bench::Page& a4(int kind) {
  static const ccitt_bench::Page text = ccitt_bench::text_page(kDpi);
  static const ccitt_bench::Page picture = ccitt_bench::dithered_page(kDpi);
  return kind == 0 ? text : picture;
}

// The page as an MMR page TIFF under a private root.
struct Workspace {
  platform::ScopedTestRoot root;
  std::string page = root.path() + "/page.tif";
  std::string out = root.path() + "/out.pnm";

  explicit Workspace(int kind) {
    rst_register_formats();
    const ccitt_bench::Page& p = a4(kind);
    write_page_tiff(ccitt_bench::rows_source(p.width, p.rows), kDpi, kDpi, page.c_str());
  }
};

// The zoom that fits the page into the box, as the document computes it.
unsigned fit_zoom(const CRstInterface& bridge) {
  const double rx =
      (100.0 * kBoxWidth - 50) * bridge.GetXResolution() / (72.0 * bridge.GetImageWidth());
  const double ry =
      (100.0 * kBoxHeight - 50) * bridge.GetYResolution() / (72.0 * bridge.GetImageHeight());
  return static_cast<unsigned>(std::clamp(static_cast<int>(std::min(rx, ry)), 1, 200));
}

void BM_FitRender(benchmark::State& state) {
  Workspace w(static_cast<int>(state.range(0)));
  CRstInterface bridge;
  if (!bridge.OpenImage(w.page.c_str(), 1)) {
    state.SkipWithError("the page cannot be opened");
    return;
  }
  const unsigned zoom = fit_zoom(bridge);
  for (auto _ : state) {
    if (!bridge.RenderPage(w.page.c_str(), zoom, 2, 0, 1)) {
      state.SkipWithError("the render failed");
      break;
    }
  }
  const ccitt_bench::Page& p = a4(static_cast<int>(state.range(0)));
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["zoom"] = zoom;
  state.counters["display_width"] = bridge.GetDisplayWidth();
  state.counters["display_height"] = bridge.GetDisplayHeight();
}

void BM_TifftopnmPamscale(benchmark::State& state) {
  Workspace w(static_cast<int>(state.range(0)));
  const std::string command = "tifftopnm '" + w.page + "' 2>/dev/null | pamscale -xyfit " +
                              std::to_string(kBoxWidth) + " " + std::to_string(kBoxHeight) +
                              " 2>/dev/null > '" + w.out + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the tools failed");
      break;
    }
  }
  const ccitt_bench::Page& p = a4(static_cast<int>(state.range(0)));
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
}

void Pages(benchmark::internal::Benchmark* b) {
  b->ArgName("page");
  for (int kind : {0, 1}) b->Arg(kind);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Page 0: text; 1: dithered picture.
BENCHMARK(BM_FitRender)->Apply(Pages);
BENCHMARK(BM_TifftopnmPamscale)->Apply(Pages);

}  // namespace
