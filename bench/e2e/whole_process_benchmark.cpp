// Whole processes, as a user runs them: `printhost --model KRT-M35 --dpi 600`
// and `gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=tiffg4 -r600` on the same
// PDF, start-up and set-up included. The documents:
// - text10, text1: ten and one A4 text pages (the generator of the in-process
//   benchmark, through Ghostscript's pdfwrite);
// - vector: a colour vector page, bench/e2e/colour_vector_page.ps through
//   pdfwrite (a radial shading under 1500 curves in random colours, an axial
//   gradient, a grey wedge, strokes and coloured text);
// - photo: two A4 photograph-like pages (the raster benchmarks' seeded page at
//   300 dpi) as JPEG through img2pdf;
// - wide_pen, wide_pen_dashed: one path of 30,000 curves wandering over the
//   page stroked with a 60-point pen with round joins, solid and with a
//   [6 3] dash, through pdfwrite.
// Each iteration is one interleaved pair (the order alternating), so both
// programs meet the same load. The case text10_C55F prints the ten text
// pages as KRT-C55F, whose 4 MB model of the printer's memory places every
// downloaded character for the whole job, and runs KRT-M35's job in turn with
// the other two; its counters add that job's times and KRT-C55F's processor
// time over it (cpu_vs_m35). Reported: each program's wall and processor
// time (user and system, its child's rusage) per run, our time over
// Ghostscript's for both, and the output sizes and their ratio. Each program
// first runs once untimed, so that both start from warm file caches (and the
// printer is installed, as a user's second job finds it).
//
// With KRT_BASELINE_PRINTHOST naming another build's printhost (an earlier
// commit's, built alike), each iteration runs it too, in turn with the other
// two, on its own system root; the counters then add its times and ours over
// its processor time (cpu_vs_base).
//
//   whole_process_benchmark --benchmark_filter=vector
//   KRT_BASELINE_PRINTHOST=/path/to/old/printhost whole_process_benchmark --benchmark_filter=text10
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/platform/TextPagesDocument.h"
#include "bench/raster/PhotoPage.h"

extern char** environ;

namespace {

struct Run {
  double wall = 0;  // seconds
  double cpu = 0;   // user and system seconds of the process and its children
  bool ok = false;
};

double Seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; }

// Runs `args` (no shell) with its output to /dev/null.
Run RunProcess(const std::vector<std::string>& args) {
  Run r;
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return r;
  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) return r;
  r.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  r.cpu = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  r.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return r;
}

bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }

long long FileBytes(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : -1;
}

bool PdfOfPostScript(const std::string& ps, const std::string& pdf) {
  return Shell(
      "gs -q -dSAFER -dBATCH -dNOPAUSE -sPAPERSIZE=a4 -dFIXEDMEDIA -sDEVICE=pdfwrite "
      "-o '" +
      pdf + "' '" + ps + "' >/dev/null 2>&1");
}

#ifdef NDEBUG
constexpr int kPairs = 5;
constexpr int kPhotoDpi = 300;
constexpr int kWidePenCurves = 30000;
#else
// The sanitizer build runs each benchmark once to prove it works.
constexpr int kPairs = 1;
constexpr int kPhotoDpi = 75;
constexpr int kWidePenCurves = 1000;
#endif

// Two photograph-like A4 pages as JPEG pages of one PDF.
bool PhotoPdf(const std::string& dir, const std::string& pdf) {
  std::string jpegs;
  for (uint32_t seed = 1; seed <= 2; ++seed) {
    const bench_pages::RgbPage page = bench_pages::make_photo_page(kPhotoDpi, seed);
    const std::string ppm = dir + "/photo" + std::to_string(seed) + ".ppm";
    const std::string jpeg = dir + "/photo" + std::to_string(seed) + ".jpg";
    {
      std::ofstream out(ppm, std::ios::binary);
      out << "P6\n" << page.width << " " << page.height << "\n255\n";
      out.write(reinterpret_cast<const char*>(page.pixels.data()),
                static_cast<std::streamsize>(page.pixels.size()));
      if (!out) return false;
    }
    if (!Shell("cjpeg -quality 90 -outfile '" + jpeg + "' '" + ppm + "'")) return false;
    jpegs += " '" + jpeg + "'";
  }
  return Shell("img2pdf --pagesize A4 -o '" + pdf + "'" + jpegs);
}

// One path of kWidePenCurves (30,000) curves wandering over an A4 page (each curve's
// controls and end up to 100 points from the point before, in either
// direction, kept 20 points inside the page; a fixed sequence), stroked
// with a 60-point pen with round joins, with `dash` (a setdash array, e.g.
// "[6 3]") when not empty.
std::string WidePenPostScript(const std::string& dash) {
  std::string ps = "%!PS\n60 setlinewidth 1 setlinejoin 0 setgray " +
                   (dash.empty() ? "" : dash + " 0 setdash ") + "newpath 300 420 moveto\n";
  uint32_t seed = 1;
  const auto step = [&](double from, double high) {
    seed = seed * 1664525u + 1013904223u;
    return std::clamp(from + double(seed >> 8) / double(1u << 24) * 200 - 100, 20.0, high);
  };
  double x = 300, y = 420;
  char line[96];
  for (int i = 0; i < kWidePenCurves; ++i) {
    const double x1 = step(x, 575), y1 = step(y, 822), x2 = step(x, 575), y2 = step(y, 822);
    x = step(x, 575);
    y = step(y, 822);
    std::snprintf(line, sizeof line, "%.1f %.1f %.1f %.1f %.1f %.1f curveto\n", x1, y1, x2, y2,
                  x, y);
    ps += line;
  }
  return ps + "stroke showpage\n";
}

struct Fixture {
  std::string dir;
  std::string pdfs[6];  // text10, text1, vector, photo, wide_pen, wide_pen_dashed
  bool ok = false;

  Fixture() {
    char name[] = "/tmp/krt-whole-bench-XXXXXX";
    if (mkdtemp(name) == nullptr) return;
    dir = name;
    for (int pages : {10, 1}) {
      const std::string ps = dir + "/text" + std::to_string(pages) + ".ps";
      std::ofstream(ps) << TextPagesPostScript(pages);
      std::string& pdf = pdfs[pages == 10 ? 0 : 1];
      pdf = dir + "/text" + std::to_string(pages) + ".pdf";
      if (!PdfOfPostScript(ps, pdf)) return;
    }
    pdfs[2] = dir + "/vector.pdf";
    pdfs[3] = dir + "/photo.pdf";
    ok = PdfOfPostScript(KRT_BENCH_E2E_DIR "/colour_vector_page.ps", pdfs[2]) &&
         PhotoPdf(dir, pdfs[3]);
    for (int k : {4, 5}) {
      const std::string name = k == 4 ? "wide_pen" : "wide_pen_dashed";
      std::ofstream(dir + "/" + name + ".ps") << WidePenPostScript(k == 4 ? "" : "[6 3]");
      pdfs[k] = dir + "/" + name + ".pdf";
      ok = ok && PdfOfPostScript(dir + "/" + name + ".ps", pdfs[k]);
    }
  }
  ~Fixture() {
    if (!dir.empty()) Shell("rm -rf '" + dir + "'");
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_WholeProcess(benchmark::State& state, int document, const char* model) {
  Fixture& f = fixture();
  if (!f.ok) {
    state.SkipWithError("the documents could not be made (gs, cjpeg, img2pdf)");
    return;
  }
  const std::string& pdf = f.pdfs[document];
  const std::string ours_out = f.dir + "/ours.tif", gs_out = f.dir + "/gs.tif";
  // Every printer writes a TIFF: KRT-C55F's page file is turned off (item
  // 1326), so the outputs compare with Ghostscript's.
  const auto printhost = [&](const std::string& program, const std::string& name,
                             const std::string& printer) {
    std::vector<std::string> args = {
        program, "--root", f.dir + "/" + name + "-root", "--model", printer, "--dpi",
        "600",   "-o",     f.dir + "/" + name + ".tif",  pdf};
    if (printer != "KRT-M35") args.insert(args.end() - 1, {"--set", "1326=0"});
    return args;
  };
  const char* baseline = std::getenv("KRT_BASELINE_PRINTHOST");
  const bool m35 = std::string(model) != "KRT-M35";  // KRT-M35's job runs beside it
  // The programs in their order; each iteration starts one further on.
  std::vector<std::vector<std::string>> programs = {
      printhost(KRT_PRINTHOST, "ours", model),
      {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=tiffg4", "-r600", "-o", gs_out,
       pdf}};
  std::vector<const char*> failures = {"printhost failed", "gs failed"};
  if (m35) {
    programs.push_back(printhost(KRT_PRINTHOST, "m35", "KRT-M35"));
    failures.push_back("printhost failed as KRT-M35");
  }
  const std::size_t base = programs.size();
  if (baseline != nullptr && baseline[0] != 0) {
    programs.push_back(printhost(baseline, "base", model));
    failures.push_back("the baseline printhost failed");
  }
  // The untimed warm-up of each; a printhost also installs the printer into its root.
  for (std::size_t p = 0; p < programs.size(); ++p) {
    if (!RunProcess(programs[p]).ok) {
      state.SkipWithError(failures[p]);
      return;
    }
  }
  std::vector<Run> sums(programs.size());
  long long n = 0;
  for (auto _ : state) {
    std::vector<Run> runs(programs.size());
    for (std::size_t k = 0; k < programs.size(); ++k) {
      const std::size_t p = (static_cast<std::size_t>(n) + k) % programs.size();
      runs[p] = RunProcess(programs[p]);
      if (!runs[p].ok) {
        state.SkipWithError(failures[p]);
        return;
      }
    }
    double wall = 0;
    for (std::size_t p = 0; p < programs.size(); ++p) {
      wall += runs[p].wall;
      sums[p].wall += runs[p].wall;
      sums[p].cpu += runs[p].cpu;
    }
    state.SetIterationTime(wall);
    ++n;
  }
  if (n == 0) return;
  const Run& ours = sums[0];
  const Run& gs = sums[1];
  state.counters["ours_wall_s"] = ours.wall / double(n);
  state.counters["gs_wall_s"] = gs.wall / double(n);
  state.counters["wall_ratio"] = ours.wall / gs.wall;
  state.counters["ours_cpu_s"] = ours.cpu / double(n);
  state.counters["gs_cpu_s"] = gs.cpu / double(n);
  state.counters["cpu_ratio"] = ours.cpu / gs.cpu;
  if (m35) {
    state.counters["m35_wall_s"] = sums[2].wall / double(n);
    state.counters["m35_cpu_s"] = sums[2].cpu / double(n);
    state.counters["cpu_vs_m35"] = ours.cpu / sums[2].cpu;
  }
  if (sums.size() > base) {
    state.counters["base_wall_s"] = sums[base].wall / double(n);
    state.counters["base_cpu_s"] = sums[base].cpu / double(n);
    state.counters["cpu_vs_base"] = ours.cpu / sums[base].cpu;
  }
  const long long ours_bytes = FileBytes(ours_out), gs_bytes = FileBytes(gs_out);
  state.counters["ours_MB"] = double(ours_bytes) / 1e6;
  state.counters["gs_MB"] = double(gs_bytes) / 1e6;
  state.counters["size_ratio"] = double(ours_bytes) / double(gs_bytes);
}

// Five interleaved pairs each (one in the sanitizer build).
BENCHMARK_CAPTURE(BM_WholeProcess, text10, 0, "KRT-M35")
    ->Iterations(kPairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeProcess, text10_C55F, 0, "KRT-C55F")
    ->Iterations(kPairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeProcess, text1, 1, "KRT-M35")
    ->Iterations(kPairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeProcess, vector, 2, "KRT-M35")
    ->Iterations(kPairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeProcess, photo, 3, "KRT-M35")
    ->Iterations(kPairs)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Pages of tens of seconds each: one pair.
BENCHMARK_CAPTURE(BM_WholeProcess, wide_pen, 4, "KRT-M35")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeProcess, wide_pen_dashed, 5, "KRT-M35")
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
