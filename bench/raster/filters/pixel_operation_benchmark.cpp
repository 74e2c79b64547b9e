// Two-input pixel operations on an A4 600 dpi 1-bit page (the seeded text
// page of the CCITT benchmarks), side by side with netpbm on the same pages
// as PBM files, their reading and writing included:
// - AND of a page-wide second image (the dithered page, cut to fit) at
//   x = 3 (bit shifts) and x = 8 (byte loop), against `pamarith -or` (ink
//   AND in PBM polarity) of the page and the second image laid on a blank
//   page at the same place;
// - run-length AND of two text pages (the second moved down by half a text
//   line), against `pamarith -or` of the two pages;
// - the preview's join of a page's black plane (the text page) and red
//   plane (the dithered page) through the AND command of the two-input entry
//   point, against `pamarith -or` of the two planes.
// Reports megapixels per second of the page and the bytes each node holds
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
#include "raster/filters/RstPixelAnd.h"
#include "raster/filters/RstPixelBinaryOperationCommand.h"

namespace {

using ccitt_bench::Page;
using ccitt_bench::page;
using Rows = ccitt_bench::Rows;
using ccitt_bench::drain;
using ccitt_bench::rows_from;
using ccitt_bench::rows_source;

constexpr int kDpi = 600;

// The second image laid on a blank page at x: what pamarith needs to see.
Rows laid_at(const Rows& second, uint32_t width, uint32_t x) {
  Rows rows(second.size(), std::vector<uint8_t>((width + 7) / 8));
  for (size_t y = 0; y < second.size(); ++y) {
    for (uint32_t i = 0; i + x < width; ++i) {
      if (second[y][i / 8] & (0x80 >> (i % 8))) {
        rows[y][(i + x) / 8] |= static_cast<uint8_t>(0x80 >> ((i + x) % 8));
      }
    }
  }
  return rows;
}

// The text page moved down by `dy` rows.
Rows moved_down(const Page& p, uint32_t dy) {
  Rows rows(p.rows.size(), std::vector<uint8_t>(p.rows[0].size()));
  for (size_t y = dy; y < p.rows.size(); ++y) rows[y] = p.rows[y - dy];
  return rows;
}

void BM_And(benchmark::State& state) {
  const Page& text = page(kDpi, 0);
  const auto x = static_cast<uint32_t>(state.range(0));
  const Rows second = rows_from(page(kDpi, 1), x);
  RstRead* a = rows_source(text.width, text.rows, false);
  RstRead* b = rows_source(text.width - x, second, false);
  const unsigned held = a->line_bytes() + b->line_bytes();
  std::unique_ptr<RstRead, RstEnd> node(RstPixelAnd::create({a, b}, static_cast<int>(x), 0));
  std::vector<uint8_t> line(node->line_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(drain(node.get(), line));
  state.SetItemsProcessed(state.iterations() * uint64_t{text.width} * text.height);
  state.counters["held_bytes"] = held;
}

void BM_RunLengthAnd(benchmark::State& state) {
  const Page& text = page(kDpi, 0);
  RstRead* a = rows_source(text.width, text.rows, true);
  RstRead* b = rows_source(text.width, moved_down(text, 60), true);
  const unsigned held = a->line_bytes() + b->line_bytes();
  std::unique_ptr<RstRead, RstEnd> node(RstPixelAnd::create({a, b}, 0, 0));
  std::vector<uint8_t> line(node->line_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(drain(node.get(), line));
  state.SetItemsProcessed(state.iterations() * uint64_t{text.width} * text.height);
  state.counters["held_bytes"] = held + node->line_bytes();
}

void BM_AndCommandPlanes(benchmark::State& state) {
  const Page& black = page(kDpi, 0);
  const Page& red = page(kDpi, 1);
  RstRead* a = rows_source(black.width, black.rows, false);
  RstRead* b = rows_source(red.width, red.rows, false);
  const unsigned held = a->line_bytes() + b->line_bytes();
  RstPixelAndCommand command;
  std::unique_ptr<RstRead, RstEnd> node(RstPixelBinaryOperation::create(a, b, command, 0, 0));
  std::vector<uint8_t> line(node->line_bytes());
  for (auto _ : state) benchmark::DoNotOptimize(drain(node.get(), line));
  state.SetItemsProcessed(state.iterations() * uint64_t{black.width} * black.height);
  state.counters["held_bytes"] = held;
}

// pamarith -or of two PBM files in its own process.
void run_pamarith(benchmark::State& state, uint32_t width, const Rows& a, const Rows& b) {
  char dir[] = "/tmp/and-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string fa = std::string(dir) + "/a.pbm";
  const std::string fb = std::string(dir) + "/b.pbm";
  const std::string out = std::string(dir) + "/out.pbm";
  RstTestPnm::pbm(width, a).save(fa);
  RstTestPnm::pbm(width, b).save(fb);
  const std::string command = "pamarith -or " + fa + " " + fb + " > " + out;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pamarith failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{width} * a.size());
  std::remove(fa.c_str());
  std::remove(fb.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

void BM_PamarithAnd(benchmark::State& state) {
  const Page& text = page(kDpi, 0);
  const auto x = static_cast<uint32_t>(state.range(0));
  run_pamarith(state, text.width, text.rows, laid_at(rows_from(page(kDpi, 1), x), text.width, x));
}

void BM_PamarithTextPages(benchmark::State& state) {
  const Page& text = page(kDpi, 0);
  run_pamarith(state, text.width, text.rows, moved_down(text, 60));
}

void BM_PamarithPlanes(benchmark::State& state) {
  const Page& black = page(kDpi, 0);
  run_pamarith(state, black.width, black.rows, page(kDpi, 1).rows);
}

void Offsets(benchmark::internal::Benchmark* b) {
  b->ArgName("x")->Arg(3)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_And)->Apply(Offsets);
BENCHMARK(BM_PamarithAnd)->Apply(Offsets);
BENCHMARK(BM_RunLengthAnd)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PamarithTextPages)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AndCommandPlanes)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PamarithPlanes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
