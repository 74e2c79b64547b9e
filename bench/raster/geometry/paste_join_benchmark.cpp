// Paste and stacking on an A4 600 dpi 1-bit page (the seeded text page of
// the CCITT benchmarks), side by side with netpbm on the same PBM files,
// their reading and writing included:
// - paste of a page-wide second image (the dithered page, cut to fit) at
//   x = 3 (bit shifts) and x = 8 (byte copies), against `pnmpaste`;
// - RstAlignY of the page cut into 64 bands, against `pamcat -tb` of the 64
//   band files.
// Reports megapixels per second of the page and the bytes the node holds
// (its line buffers, whatever the page height).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/raster/codec/BenchPageNodes.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/geometry/RstAlignY.h"
#include "raster/geometry/RstPaste.h"

namespace {

using ccitt_bench::Page;
using ccitt_bench::page;
using Rows = ccitt_bench::Rows;
using ccitt_bench::drain;
using ccitt_bench::rows_from;
using ccitt_bench::rows_source;

constexpr int kDpi = 600;
constexpr uint32_t kBands = 64;

// Band i of `bands` equal bands (the last takes the rest).
Rows band(const Page& p, uint32_t i, uint32_t bands) {
  const uint32_t h = p.height / bands;
  const uint32_t top = i * h;
  const uint32_t end = i + 1 == bands ? p.height : top + h;
  return Rows(p.rows.begin() + top, p.rows.begin() + end);
}

void BM_Paste(benchmark::State& state) {
  const Page& text = page(kDpi, 0);
  const auto x = static_cast<uint32_t>(state.range(0));
  RstRead* base = rows_source(text.width, text.rows);
  RstRead* top = rows_source(text.width - x, rows_from(page(kDpi, 1), x));
  const unsigned held = base->line_bytes() + top->line_bytes();
  std::unique_ptr<RstRead, RstEnd> node(RstPaste::create({base, top}, x, 0));
  std::vector<uint8_t> line(node->line_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(drain(node.get(), line));
  state.SetItemsProcessed(state.iterations() * uint64_t{text.width} * text.height);
  state.counters["held_bytes"] = held;
}

void BM_AlignY(benchmark::State& state) {
  const Page& text = page(kDpi, 0);
  std::vector<RstRead*> list;
  for (uint32_t i = 0; i < kBands; ++i)
    list.push_back(rows_source(text.width, band(text, i, kBands)));
  std::unique_ptr<RstRead, RstEnd> node(RstAlignY::create(list));
  std::vector<uint8_t> line(node->line_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(drain(node.get(), line));
  state.SetItemsProcessed(state.iterations() * uint64_t{text.width} * text.height);
  state.counters["held_bytes"] = node->line_bytes();
}

// A netpbm command over files written once, in its own process each time.
class ToolFiles {
 public:
  ToolFiles() : ok_(mkdtemp(dir_) != nullptr) {}
  ~ToolFiles() {
    for (const std::string& f : files_) std::remove(f.c_str());
    rmdir(dir_);
  }
  bool ok() const { return ok_; }
  std::string save(const std::string& name, uint32_t width, const Rows& rows) {
    const std::string path = std::string(dir_) + "/" + name;
    RstTestPnm::pbm(width, rows).save(path);
    files_.push_back(path);
    return path;
  }
  std::string out() {
    files_.push_back(std::string(dir_) + "/out.pbm");
    return files_.back();
  }

 private:
  char dir_[32] = "/tmp/paste-bench-XXXXXX";
  bool ok_;
  std::vector<std::string> files_;
};

void run_tool(benchmark::State& state, const std::string& command, const Page& p) {
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("the tool failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
}

void BM_Pnmpaste(benchmark::State& state) {
  const Page& text = page(kDpi, 0);
  const auto x = static_cast<uint32_t>(state.range(0));
  ToolFiles files;
  if (!files.ok()) return state.SkipWithError("no temporary folder");
  const std::string base = files.save("base.pbm", text.width, text.rows);
  const std::string top = files.save("top.pbm", text.width - x, rows_from(page(kDpi, 1), x));
  run_tool(
      state,
      "pnmpaste -replace " + top + " " + std::to_string(x) + " 0 " + base + " > " + files.out(),
      text);
}

void BM_PamcatBands(benchmark::State& state) {
  const Page& text = page(kDpi, 0);
  ToolFiles files;
  if (!files.ok()) return state.SkipWithError("no temporary folder");
  std::string names;
  for (uint32_t i = 0; i < kBands; ++i) {
    names +=
        " " + files.save("band" + std::to_string(i) + ".pbm", text.width, band(text, i, kBands));
  }
  run_tool(state, "pamcat -tb" + names + " > " + files.out(), text);
}

void Offsets(benchmark::internal::Benchmark* b) {
  b->ArgName("x")->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Paste)->Apply(Offsets);
BENCHMARK(BM_Pnmpaste)->Apply(Offsets);
BENCHMARK(BM_AlignY)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PamcatBands)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
