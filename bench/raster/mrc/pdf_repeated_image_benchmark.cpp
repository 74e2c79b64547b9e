// Reading a PDF page into its MRC canvas (the core's page table, the IMT
// file, the canvas) when the page draws one 2000 x 2000 grey Flate image once
// and when it draws it 100 times: the time of one read, and the counter
// rss_growth_MB, the most resident memory one read adds to a process (taken
// in a child process that reads the page once: its peak resident size after
// the read, VmHWM, less its resident size before it, VmRSS).
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// A "Vm...:" figure of /proc/self/status in KB, -1 when absent.
int64_t status_kb(const char* key) {
  FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return -1;
  char line[256];
  int64_t kb = -1;
  const size_t n = std::strlen(key);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, key, n) == 0) kb = std::atoll(line + n);
  }
  std::fclose(f);
  return kb;
}

// The resident memory, in KB, that reading the page adds to a child process
// (its peak after the read less its size before); -1 when the child fails.
int64_t rss_growth_kb(const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    // What the parent's earlier reads left free in the heap goes back to the
    // system, so that this read cannot reuse it unseen.
    malloc_trim(0);
    const int64_t before = status_kb("VmRSS:");
    FileInputStorage storage;
    const bool read = storage.open(path) && read_page(&storage);
    const int64_t growth = read ? status_kb("VmHWM:") - before : -1;
    _exit(write(fds[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
  }
  close(fds[1]);
  int64_t growth = -1;
  if (child < 0 || read(fds[0], &growth, sizeof growth) != sizeof growth) growth = -1;
  close(fds[0]);
  int status = 0;
  if (child > 0) waitpid(child, &status, 0);
  return growth;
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
  state.counters["rss_growth_MB"] = static_cast<double>(rss_growth_kb(path)) / 1024.0;
}
BENCHMARK(BM_ReadRepeatedImagePage)->Arg(1)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace
