// Times an independent tool in its own process as the peer of a scaling
// benchmark: the image is saved once as a PNM file in a fresh temporary
// folder, and each iteration runs the command with IN and OUT replaced by
// that file and an output file beside it (reading and writing included).
#pragma once

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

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
  std::string line = command;
  for (size_t at; (at = line.find("IN")) != std::string::npos;) line.replace(at, 2, in);
  for (size_t at; (at = line.find("OUT")) != std::string::npos;) line.replace(at, 3, out);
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

}  // namespace bench_tool
