// Reading a PDF page into its MRC canvas (the core's page table, the IMT
// file, the canvas) when the page draws one 2000 x 2000 grey Flate image once
// and when it draws it 100 times: the time of one read, and the counter
// rss_growth_MB, the most resident memory a read adds to the process (taken
// in a child process that reads the page once: its peak resident size from
// wait4, less the resident size it started with).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/FileInputStorage.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstMRCCanvas.h"
#include "raster/mrc/RstReadPDFToMRCCanvasImpl.h"
#include "raster/mrc/pdf/testing/PdfTestSupport.h"

namespace {

constexpr int kSide = 2000;

// The page file drawing the image `draws` times in place, made once.
const std::string& page_file(int draws) {
  static RstTestTempDir dir;
  static std::map<int, std::string> paths;
  std::string& path = paths[draws];
  if (!path.empty()) return path;
  std::string samples(size_t{kSide} * kSide, '\0');
  for (size_t i = 0; i < samples.size(); ++i) {
    const size_t x = i % kSide, y = i / kSide;
    samples[i] = static_cast<char>((x * 3 + y * 5 + (x * y) % 7) & 0xFF);
  }
  std::string content;
  for (int i = 0; i < draws; ++i) content += "q 144 0 0 144 0 0 cm /Im1 Do Q ";
  const std::string pdf = pdf_content_page(
      content, "/XObject << /Im1 5 0 R >>",
      {pdf_image("/Width 2000 /Height 2000 /ColorSpace /DeviceGray /BitsPerComponent 8 "
                 "/Filter /FlateDecode",
                 zlib_compress(samples))});
  path = dir.write_file("page" + std::to_string(draws) + ".pdf",
                        std::vector<uint8_t>(pdf.begin(), pdf.end()));
  return path;
}

// Reads the page into its canvas; false when it fails.
bool read_page(FileInputStorage* storage) {
  std::unique_ptr<RstReadPDFToMRCCanvasImpl, RstEnd> reader(
      RstReadPDFToMRCCanvasImpl::create(storage, 1));
  if (!reader) return false;
  std::unique_ptr<RstMRCCanvas, RstCanvasDelete> canvas(reader->make());
  return canvas != nullptr;
}

int64_t resident_kb() {
  long pages = 0, resident = 0;
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return 0;
  const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
  std::fclose(f);
  return got == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : 0;
}

// The resident memory one read adds, in MB, measured in a child process;
// -1 when the child fails.
double rss_growth_mb(const std::string& path) {
  const int64_t before = resident_kb();
  const pid_t child = fork();
  if (child == 0) {
    FileInputStorage storage;
    _exit(storage.open(path) && read_page(&storage) ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0) {
    return -1;
  }
  return static_cast<double>(usage.ru_maxrss - before) / 1024.0;
}

void BM_ReadRepeatedImagePage(benchmark::State& state) {
  const int draws = static_cast<int>(state.range(0));
  const std::string& path = page_file(draws);
  FileInputStorage storage;
  if (!storage.open(path)) {
    state.SkipWithError("the page file cannot be opened");
    return;
  }
  for (auto _ : state) {
    if (!read_page(&storage)) {
      state.SkipWithError("the page cannot be read");
      return;
    }
  }
  state.counters["draws"] = draws;
  state.counters["rss_growth_MB"] = rss_growth_mb(path);
}
BENCHMARK(BM_ReadRepeatedImagePage)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
