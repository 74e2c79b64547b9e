// Printing end to end: an A4 text PDF (Ghostscript's PDF of a PostScript
// generator: 60 lines of text a page in four fonts at 8 to 14 points) printed
// at 600 dpi through the print host and libfenmora.so on a KRT-M35 into a
// multi-page MMR TIFF, side by side with
// gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r600 on the same file (its
// start-up included). Reports the time a page (per_page) and pages a second;
// the print jobs also report the peak resident memory above the process's
// memory before its first job (peak_above_idle_MiB); a variant prints in
// bands of 256 rows ("BAND_HI" 256 of the driver's tuning file, read with the
// tuning flag, item 1343, set). The jobs-at-once
// benchmark runs k jobs on threads of one process, each on its own printer
// and PDEV. Its speed_of_one_job is the pages a second of the k jobs, up to
// the end of the last one, over k times those of the one-job ten-page run
// before it in the same process (the framework's pages_per_second counts
// each thread's time up to its own end only, so it is the higher when the
// jobs end apart). Goals: twice Ghostscript's pages a second; peak memory above idle
// at most the band planes plus 48 MiB; k jobs at least 0.8 x k times the
// pages a second of one.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <string>

#include "bench/platform/TextPagesDocument.h"
#include "platform/files/files.h"
#include "platform/gdi/driver_folder.h"
#include "platform/gdi/print_host.h"
#include "platform/spooler/spooler.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"
#include "tools/printhost/private_settings.h"

namespace {

constexpr int kMaxThreads = 8;

long ResidentKiB() {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
  return 0;
}

long PeakKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// A folder of its own with the documents, and KRT-M35 printers under a
// system root there.
struct Fixture {
  std::string dir;
  std::map<int, std::string> pdfs;
  HANDLE printers[kMaxThreads] = {};
  long idleKiB = 0;
  bool ok = false;

  Fixture() {
    idleKiB = ResidentKiB();
    char name[] = "/tmp/krt-e2e-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    dir = name;
    platform::set_system_root(dir + "/root");
    platform::set_administrator(true);
    platform::allow_folder(dir);
    for (int i = 0; i < kMaxThreads; ++i) {
      std::string error;
      const std::u16string printer = u"KRT-M35 " + platform::utf8_to_utf16(std::to_string(i));
      printers[i] = platform::gdi::open_or_install_printer(printer, KRT_M35_DRIVER_FOLDER,
                                                           u"FILE:", &error);
      if (printers[i] == nullptr) return;
    }
    ok = true;
  }
  ~Fixture() {
    for (HANDLE p : printers)
      if (p != nullptr) ClosePrinter(p);
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }

  // The text document of `pages` pages, made once.
  const std::string& Pdf(int pages) {
    static std::mutex lock;
    std::lock_guard<std::mutex> hold(lock);
    auto found = pdfs.find(pages);
    if (found != pdfs.end()) return found->second;
    const std::string ps = dir + "/text" + std::to_string(pages) + ".ps";
    const std::string pdf = dir + "/text" + std::to_string(pages) + ".pdf";
    {
      std::ofstream out(ps);
      out << TextPagesPostScript(pages);
    }
    const bool made = std::system(("gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 "
                                   "-sDEVICE=pdfwrite -o '" +
                                   pdf + "' '" + ps + "'")
                                      .c_str()) == 0;
    std::string& kept = pdfs[pages];
    kept = made ? pdf : std::string();
    return kept;
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// Pages a second of the one-job ten-page run of this process; 0 before it.
std::atomic<double> g_oneJobPagesPerSecond{0.0};

void SetRates(benchmark::State& state, int pages) {
  state.counters["per_page"] = benchmark::Counter(
      double(state.iterations()) * pages, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["pages_per_second"] =
      benchmark::Counter(double(state.iterations()) * pages, benchmark::Counter::kIsRate);
}

// The text pages printed on the thread's printer; `bandRows` 0 leaves the
// bands to the driver.
void PrintTextPages(benchmark::State& state, int bandRows) {
  Fixture& f = fixture();
  const int pages = int(state.range(0));
  const std::string& pdf = f.ok ? f.Pdf(pages) : std::string();
  if (pdf.empty()) {
    state.SkipWithError("no document or printer for the benchmark");
    return;
  }
  const int index = state.thread_index();
  platform::gdi::PrintOptions options;
  options.dpi = 600;
  if (bandRows != 0) {
    // The tuning file lies in the temporary folder's "MARLET".
    const std::string folder = f.dir + "/root/tmp/MARLET";
    std::system(("mkdir -p '" + folder + "'").c_str());
    std::ofstream(folder + "/Marlet.ini")
        << "[RM_SECTION]\nBAND_HI=" << bandRows << "\n";
    std::string error, job_file;  // a device item alone: no job file
    const std::u16string name = u"KRT-M35 " + platform::utf8_to_utf16(std::to_string(index));
    if (!apply_private_settings(f.printers[index], name, {{1343, "1"}}, &options.devmode,
                                &job_file, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  const std::string out = f.dir + "/out" + std::to_string(index) + ".tif";
  std::string error;
  // Timed from the first pass, when every job's thread has come to the start
  // together, to after the loop, which every thread leaves together.
  std::chrono::steady_clock::time_point start;
  bool first = true;
  for (auto _ : state) {
    if (first) {
      start = std::chrono::steady_clock::now();
      first = false;
    }
    if (!platform::gdi::print_document(f.printers[index], pdf, out, options, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const double rate = seconds > 0 ? double(state.iterations()) * pages / seconds : 0.0;
  SetRates(state, pages);
  if (bandRows == 0 && pages == 10) {
    if (state.threads() == 1) {
      g_oneJobPagesPerSecond = rate;
    } else if (g_oneJobPagesPerSecond > 0) {
      state.counters["speed_of_one_job"] =
          benchmark::Counter(rate / g_oneJobPagesPerSecond, benchmark::Counter::kAvgThreads);
    }
  }
  if (state.threads() == 1)
    state.counters["peak_above_idle_MiB"] = double(PeakKiB() - f.idleKiB) / 1024.0;
}

void BM_FenmoraTextPages600Dpi(benchmark::State& state) { PrintTextPages(state, 0); }
// Two seconds a run at least: a run of the ten pages takes about 0.15 s.
BENCHMARK(BM_FenmoraTextPages600Dpi)
    ->Arg(10)
    ->Arg(50)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_FenmoraTextPages600Dpi)
    ->Arg(10)
    ->ThreadRange(2, kMaxThreads)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_GhostscriptTiffg4TextPages600Dpi(benchmark::State& state) {
  Fixture& f = fixture();
  const int pages = int(state.range(0));
  const std::string& pdf = f.ok ? f.Pdf(pages) : std::string();
  if (pdf.empty()) {
    state.SkipWithError("no document for the benchmark");
    return;
  }
  const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r600 -o '" +
                              f.dir + "/gs.tif' '" + pdf + "'";
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("gs failed");
      return;
    }
  }
  SetRates(state, pages);
}
// Its peak memory is the process's: run alone (--benchmark_filter) it shows
// that of 256-row bands.
void BM_FenmoraTextPages600DpiBands256(benchmark::State& state) { PrintTextPages(state, 256); }
BENCHMARK(BM_FenmoraTextPages600DpiBands256)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
// Eight jobs in bands of 256 rows: how the band's size bears on the jobs'
// sharing of the processors' caches.
BENCHMARK(BM_FenmoraTextPages600DpiBands256)
    ->Arg(10)
    ->Threads(kMaxThreads)
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

BENCHMARK(BM_GhostscriptTiffg4TextPages600Dpi)
    ->Arg(10)
    ->Arg(50)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
