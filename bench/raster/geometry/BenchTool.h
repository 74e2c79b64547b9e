// Times an independent tool in its own process as the peer of a scaling
// benchmark: the image is saved once as a PNM file in a fresh temporary
// folder, and each iteration runs the command with IN and OUT replaced by
// that file and an output file beside it (reading and writing included).
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/raster/codec/BenchPageNodes.h"
#include "raster/core/RstRead.h"
#include "raster/core/testing/RstTestPnm.h"

namespace bench_tool {

// `pixels`: the source pixels one run handles, for the items per second.
inline void time_command(benchmark::State& state, const RstTestPnm& image,
                         const std::string& command, uint64_t pixels) {
  char dir[] = "/tmp/scale-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string in = std::string(dir) + "/in.pnm";
  const std::string out = std::string(dir) + "/out.pnm";
  const std::string line = rst_test_tool_line(command, in, out);
  if (!image.save(in)) {
    state.SkipWithError("cannot write the input");
  } else {
    for (auto _ : state) {
      if (std::system(line.c_str()) != 0) {
        state.SkipWithError("the tool failed");
        break;
      }
    }
    state.SetItemsProcessed(state.iterations() * pixels);
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

// Times the chain `make()` builds, read from its first line to its end in
// each iteration; null skips the benchmark with an error (`make` has ended
// its inputs then). `pixels`: the source pixels one run handles. Counters:
// the heap bytes the create took (held_bytes), the same in source lines of
// `source_line_bytes` when that is not 0, and the bytes one run reads.
template <class Make>
void time_chain(benchmark::State& state, Make make, uint64_t pixels, size_t source_line_bytes = 0) {
  const size_t before = mallinfo2().uordblks;
  std::unique_ptr<RstRead, RstEnd> chain(make());
  const size_t held = mallinfo2().uordblks - before;
  if (!chain) {
    state.SkipWithError("create failed");
    return;
  }
  std::vector<uint8_t> line(chain->line_bytes());
  uint64_t bytes = 0;
  for (auto _ : state) {
    bytes = ccitt_bench::drain(chain.get(), line);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["held_bytes"] = static_cast<double>(held);
  if (source_line_bytes != 0) {
    state.counters["held_source_lines"] = static_cast<double>(held) / source_line_bytes;
  }
  state.counters["out_bytes"] = static_cast<double>(bytes);
}

}  // namespace bench_tool
