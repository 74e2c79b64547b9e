// The print host's own work: a 10-page text document (Ghostscript's PDF of a
// PostScript generator: lines of text in four fonts at 8 to 14 points) played
// at 600 dpi through a driver that draws nothing (the test driver's null
// surface, one band a page), side by side with
// Ghostscript interpreting the same PDF onto its null device
// (gs -sDEVICE=nullpage -r600, its start-up included). Reports the time a page
// (per_page); the goal for the host is at most 8 ms.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/platform/TextPagesDocument.h"
#include "platform/files/files.h"
#include "platform/gdi/driver_folder.h"
#include "platform/gdi/print_host.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"

namespace {

constexpr int kPages = 10;

// A folder of its own with the document, and a printer of the null driver
// under a system root there.
struct Fixture {
  std::string dir, pdf;
  HANDLE printer = nullptr;
  bool ok = false;

  Fixture() {
    char name[] = "/tmp/krt-print-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    dir = name;
    std::string ps = dir + "/text.ps";
    pdf = dir + "/text.pdf";
    {
      std::ofstream out(ps);
      out << TextPagesPostScript(kPages);
    }
    if (std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -sDEVICE=pdfwrite -o '" + pdf +
                     "' '" + ps + "'")
                        .c_str()) != 0)
      return;
    platform::set_system_root(dir + "/root");
    platform::set_administrator(true);
    platform::allow_folder(dir);
    std::string error;
    printer = platform::gdi::open_or_install_printer(u"Null Printer", KRT_TEST_DRIVER_FOLDER,
                                                     u"FILE:", &error);
    ok = printer != nullptr;
  }
  ~Fixture() {
    if (printer != nullptr) ClosePrinter(printer);
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_PrintHostTextPages600Dpi(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) {
    state.SkipWithError("no document or printer for the benchmark");
    return;
  }
  platform::gdi::PrintOptions options;
  options.dpi = 600;
  options.device_name = u"surface=null";
  std::string error;
  for (auto _ : state) {
    if (!platform::gdi::print_document(f.printer, f.pdf, f.dir + "/out.bin", options, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  state.counters["per_page"] =
      benchmark::Counter(double(state.iterations()) * kPages,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_PrintHostTextPages600Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GhostscriptNullpageTextPages600Dpi(benchmark::State& state) {
  Fixture& f = fixture();
  if (!f.ok) {
    state.SkipWithError("no document for the benchmark");
    return;
  }
  const std::string command =
      "gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage -r600 '" + f.pdf + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("gs failed");
      return;
    }
  }
  state.counters["per_page"] =
      benchmark::Counter(double(state.iterations()) * kPages,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_GhostscriptNullpageTextPages600Dpi)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
