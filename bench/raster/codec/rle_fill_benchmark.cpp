// Filling packed pixel lines from run lists (RstDecodeRLE::fill_line) on the
// real pages of CcittRealPages.h, apart from any decoding: each page's rows
// are turned into run lists once, then every iteration clears and fills the
// whole page from them, in megapixels per second. A decoder hands over each
// list while it is still in the cache, which the whole page's lists (tens of
// megabytes on a dither) would not be: each list is read once before its row
// is cleared and filled, and only the clearing and filling are timed. The
// ordered and error-diffused dithers give dense lists (one to two thousand
// runs a line), the text and fax pages sparse ones.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bench/raster/codec/CcittRealPages.h"
#include "raster/codec/RstBitRunScanner.h"
#include "raster/codec/RstDecodeRLE.h"

namespace {

// The run lists of a page's rows one after another, and where each starts.
struct PageRuns {
  std::vector<int32_t> runs;
  std::vector<size_t> at;  // height + 1 offsets into `runs`
};

PageRuns page_runs(const ccitt_bench::Page& p) {
  PageRuns r;
  const RstBitRunScanner scanner(p.width);
  std::vector<int32_t> line(scanner.max_bytes() / 4);
  r.at.push_back(0);
  for (const auto& row : p.rows) {
    const unsigned bytes = scanner.scan(row.data(), line.data());
    r.runs.insert(r.runs.end(), line.begin(), line.begin() + bytes / 4);
    r.at.push_back(r.runs.size());
  }
  return r;
}

void BM_FillLine(benchmark::State& state) {
  const auto which = static_cast<ccitt_bench::RealPage>(state.range(0));
  const ccitt_bench::Page* p = ccitt_bench::real_page(which);
  if (p == nullptr) {
    state.SkipWithError("page could not be made (gs, pamditherbw)");
    return;
  }
  const PageRuns r = page_runs(*p);
  const size_t row_bytes = (p->width + 7) / 8;
  std::vector<uint8_t> pixels(row_bytes * p->height);
  for (auto _ : state) {
    std::chrono::steady_clock::duration filling{};
    for (uint32_t y = 0; y < p->height; ++y) {
      const int32_t* runs = r.runs.data() + r.at[y];
      const size_t values = r.at[y + 1] - r.at[y];
      uint32_t sum = 0;
      for (size_t i = 0; i < values; ++i) sum += static_cast<uint32_t>(runs[i]);
      benchmark::DoNotOptimize(sum);
      uint8_t* row = pixels.data() + y * row_bytes;
      const auto start = std::chrono::steady_clock::now();
      std::memset(row, 0, row_bytes);
      RstDecodeRLE::fill_line(runs, values * 4, p->width, row);
      benchmark::ClobberMemory();
      filling += std::chrono::steady_clock::now() - start;
    }
    state.SetIterationTime(std::chrono::duration<double>(filling).count());
  }
  for (uint32_t y = 0; y < p->height; ++y) {
    if (std::memcmp(pixels.data() + y * row_bytes, p->rows[y].data(), row_bytes) != 0) {
      state.SkipWithError("filled page differs");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p->width} * p->height);
  state.counters["runs"] = static_cast<double>((r.runs.size() - p->height * 2) / 2);
}

BENCHMARK(BM_FillLine)
    ->ArgName("page")
    ->DenseRange(0, ccitt_bench::kRealPages - 1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
