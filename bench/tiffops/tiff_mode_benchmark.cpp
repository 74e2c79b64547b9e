// The TIFF-mode library's page operations on A4 pages at 600 dpi
// (4960 x 7016, the text page of the CCITT benchmarks), side by side with
// netpbm on the same page as a PBM file: RotateTIFFFile against pamflip -cw,
// and CreateNupTIFFFile of four pages onto one A4 sheet against four pamscale
// runs to half size and pamcat of the quarters. Ours read and write MMR page
// TIFFs, the peers PBM files; reading and writing are included on both sides.
// Items are pixels of the input pages. The counter max_rss_growth_kB is how
// far the process's peak resident size rose while ours ran, against one
// decoded page of 4,350 kB.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "bench/raster/codec/BenchPageNodes.h"
#include "bench/raster/geometry/BenchTool.h"
#include "platform/system/system_root.h"
#include "tiffops/cobrin/CobrinPages.h"
#include "tiffops/common/PageExportGuard.h"
#include "tiffops/common/PagePipeline.h"
#include "tiffops/common/PageSlotName.h"
#include "tiffops/dalsor/DalsorOutput.h"

namespace {

namespace fs = std::filesystem;

long max_rss_kb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

const ccitt_bench::Page& a4() { return ccitt_bench::page(600, 0); }

// A work folder under a test root with the page as a page TIFF in it.
struct Workspace {
  platform::ScopedTestRoot root;
  std::string work = root.path() + "/tmp/MARLET";
  std::string page = root.path() + "/page.tif";
  PageOutputParams block{};
  WorkDirBuffer dirs{};

  Workspace() {
    fs::create_directories(work);
    const ccitt_bench::Page& p = a4();
    write_page_tiff(ccitt_bench::rows_source(p.width, p.rows), 600, 600, page.c_str());
    set_page_slot(dirs.workFolder, work);
    block.resolution = block.deviceResolution = 600;
  }
};

void BM_RotateTIFFFile(benchmark::State& state) {
  Workspace w;
  const std::string target = w.root.path() + "/rotated.tif";
  set_page_slot(w.block.blackImage, target);
  const long before = max_rss_kb();
  for (auto _ : state) {
    state.PauseTiming();
    fs::copy_file(w.page, target, fs::copy_options::overwrite_existing);
    state.ResumeTiming();
    if (run_page_export(-1, [&] { return rotate_tiff_file(&w.block, &w.dirs, 90); }) != 0) {
      state.SkipWithError("rotation failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{a4().width} * a4().height);
  state.counters["max_rss_growth_kB"] = static_cast<double>(max_rss_kb() - before);
}

void BM_PamflipCw(benchmark::State& state) {
  const ccitt_bench::Page& p = a4();
  bench_tool::time_command(state, RstTestPnm::pbm(p.width, p.rows), "pamflip -cw IN > OUT",
                           uint64_t{p.width} * p.height);
}

void BM_CreateNupTIFFFile(benchmark::State& state) {
  Workspace w;
  for (int k = 0; k < 4; ++k) set_page_slot(w.block.nupNames[k], w.page);
  w.block.nupKind = 2;
  w.block.nupPageCount = 4;
  w.block.sheetWidth = a4().width;
  w.block.sheetHeight = a4().height;
  w.block.scalingMethod = static_cast<uint16_t>(state.range(0));
  const long before = max_rss_kb();
  for (auto _ : state) {
    if (run_page_export(-1, [&] { return create_nup_tiff_file(&w.block, &w.dirs); }) != 0) {
      state.SkipWithError("composition failed");
      break;
    }
    state.PauseTiming();
    fs::remove(w.dirs.slot260);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 4 * uint64_t{a4().width} * a4().height);
  state.counters["max_rss_growth_kB"] = static_cast<double>(max_rss_kb() - before);
}

void BM_NetpbmNup(benchmark::State& state) {
  const ccitt_bench::Page& p = a4();
  std::string quarters;
  std::string command;
  for (int k = 0; k < 4; ++k) {
    const std::string q = "OUT.q" + std::to_string(k);
    command += "pamscale -filter=point -width=" + std::to_string(p.width / 2) +
               " -height=" + std::to_string(p.height / 2) + " IN > " + q + " 2>/dev/null && ";
    quarters += " " + q;
  }
  command +=
      "pamcat -leftright OUT.q0 OUT.q1 > OUT.r0 && pamcat -leftright OUT.q2 OUT.q3 > "
      "OUT.r1 && pamcat -topbottom OUT.r0 OUT.r1 > OUT && rm -f" +
      quarters + " OUT.r0 OUT.r1";
  bench_tool::time_command(state, RstTestPnm::pbm(p.width, p.rows), command,
                           4 * uint64_t{p.width} * p.height);
}

void BM_CreateMultiTIFFFile(benchmark::State& state) {
  Workspace w;
  const std::string job = w.root.path() + "/job.tif";
  set_page_slot(w.block.pageFile, w.page);
  for (auto _ : state) {
    FileOutputStorage* storage = create_file_output_storage(job.c_str());
    OutputStorage* as_output = storage;
    w.block.multiPageStorage = storage;
    w.block.multiPageManager = create_multi_page_manager(&as_output);
    const int appended = run_page_export(0, [&] { return create_multi_tiff_file(&w.block); });
    delete_multi_tiff_object(&w.block);
    if (appended != 1) {
      state.SkipWithError("append failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{a4().width} * a4().height);
}

BENCHMARK(BM_RotateTIFFFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PamflipCw)->Unit(benchmark::kMillisecond)->UseRealTime();
// Scaling method 0: nearest neighbour, as the peer's point filter.
BENCHMARK(BM_CreateNupTIFFFile)
    ->ArgName("method")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_NetpbmNup)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateMultiTIFFFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
