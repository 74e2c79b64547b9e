// Rotation and mirrors of A4 pages: 1-bit text and dithered pages at 600 dpi
// (the seeded generators of the CCITT benchmarks) turned by 90 degrees with
// the line, block and run-length rotators, by 180 degrees and mirrored; 8-bit
// grey and RGB pages at 300 dpi turned by 90 degrees with the line and block
// rotators. Side by side with netpbm's pamflip on the same page as a file,
// its reading and writing included. Each of our iterations builds the
// rotator over a fresh source (reading and turning the whole page) and reads
// every output line. Reports megapixels per second, and the bytes the
// rotator holds against the page's raw size.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/raster/PhotoPage.h"
#include "bench/raster/codec/CcittBenchPages.h"
#include "raster/codec/RstEncodeRLE.h"
#include "raster/codec/RstRLELine.h"
#include "raster/core/RstHeader.h"
#include "raster/core/RstRead.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstMirrorX.h"
#include "raster/geometry/RstMirrorY.h"
#include "raster/geometry/RstRotate90.h"
#include "raster/geometry/RstRotate90RLE.h"

namespace {

using Rows = std::vector<std::vector<uint8_t>>;

enum Kind { kText = 0, kDithered = 1, kGrey = 2, kColour = 3 };

struct BenchPage {
  RstHeader header;
  const Rows* rows;
};

// The photograph-like page as rows: RGB as it is, or grey as its luma.
Rows photo_rows(const bench_pages::RgbPage& photo, uint32_t samples) {
  Rows rows(photo.height, std::vector<uint8_t>(size_t{photo.width} * samples));
  for (uint32_t y = 0; y < photo.height; ++y) {
    const uint8_t* in = photo.row(y);
    uint8_t* out = rows[y].data();
    if (samples == 3) {
      std::memcpy(out, in, size_t{photo.width} * 3);
      continue;
    }
    for (uint32_t x = 0; x < photo.width; ++x, in += 3)
      out[x] = static_cast<uint8_t>((77 * in[0] + 150 * in[1] + 29 * in[2] + 128) >> 8);
  }
  return rows;
}

const BenchPage& bench_page(int kind) {
  static std::unique_ptr<BenchPage> pages[4];
  static std::unique_ptr<Rows> pictures[2];
  if (!pages[kind]) {
    if (kind <= kDithered) {
      const ccitt_bench::Page& p = ccitt_bench::page(600, kind);
      pages[kind] = std::make_unique<BenchPage>(BenchPage{
          RstHeader(p.width, p.height, 1, 1, RstEncodeType::kRaw, RstColorType::gray_reverse()),
          &p.rows});
    } else {
      const bench_pages::RgbPage& photo = bench_pages::photo_page(300);
      const uint32_t w = photo.width;
      const uint32_t h = photo.height;
      const uint32_t samples = kind == kGrey ? 1 : 3;
      pictures[kind - kGrey] = std::make_unique<Rows>(photo_rows(photo, samples));
      pages[kind] = std::make_unique<BenchPage>(
          BenchPage{RstHeader(w, h, 8, samples, RstEncodeType::kRaw,
                              samples == 1 ? RstColorType::gray() : RstColorType::rgb()),
                    pictures[kind - kGrey].get()});
    }
  }
  return *pages[kind];
}

// A source over rows kept elsewhere, so that a fresh one per iteration costs
// no copy of the page.
class RowsSource : public RstRead {
 public:
  RowsSource(const RstHeader& header, const Rows* rows, unsigned line_bytes)
      : header_(header), rows_(rows), line_bytes_(line_bytes) {}
  void header(RstHeader& header) override { header = header_; }
  unsigned read(void* line) override {
    if (next_ >= rows_->size()) return 0;
    const std::vector<uint8_t>& row = (*rows_)[next_++];
    std::memcpy(line, row.data(), row.size());
    return static_cast<unsigned>(row.size());
  }
  void reset() override { next_ = 0; }
  unsigned line_bytes() override { return line_bytes_; }

 private:
  RstHeader header_;
  const Rows* rows_;
  unsigned line_bytes_;
  size_t next_ = 0;
};

// The run-length lines of a 1-bit page, made once.
const BenchPage& run_length_page(int kind) {
  static std::unique_ptr<Rows> lines[2];
  static std::unique_ptr<BenchPage> pages[2];
  if (!pages[kind]) {
    const BenchPage& p = bench_page(kind);
    RstTestSource::Config config;
    config.header = p.header;
    config.lines = *p.rows;
    RstRead* encoder = RstEncodeRLE::create(RstTestSource::create(std::move(config)));
    const RstHeader h(*encoder);
    lines[kind] = std::make_unique<Rows>(rst_test_read_all(encoder, 1u << 30));
    encoder->end();
    pages[kind] = std::make_unique<BenchPage>(BenchPage{h, lines[kind].get()});
  }
  return *pages[kind];
}

RstRead* fresh_source(int kind, bool run_length) {
  const BenchPage& p = run_length ? run_length_page(kind) : bench_page(kind);
  unsigned bytes = static_cast<unsigned>(p.header.raw_line_bytes());
  if (run_length) bytes = static_cast<unsigned>(rle_line_bytes(p.header.width));
  auto* s = new RowsSource(p.header, p.rows, bytes);
  rst_initiate_once(s);
  return s;
}

struct Op {
  int32_t angle;    // 90 or 180; 0 for a mirror
  bool block;       // block flag of the entry point
  bool run_length;  // the page as run-length lines
  char mirror;      // 'x' or 'y' for a mirror
};

uint64_t held_by(RstRead* node) {
  if (auto* r = dynamic_cast<RstRotate90*>(node)) return r->held_bytes();
  if (auto* r = dynamic_cast<RstRotate90RLE*>(node)) return r->held_bytes();
  return 0;
}

void BM_Ours(benchmark::State& state, Op op) {
  const int kind = static_cast<int>(state.range(0));
  const BenchPage& page = bench_page(kind);
  if (op.run_length) run_length_page(kind);  // made before the timing starts
  uint64_t held = 0;
  uint64_t out_bytes = 0;
  std::vector<uint8_t> line;
  for (auto _ : state) {
    RstRead* source = fresh_source(kind, op.run_length);
    RstRead* node = op.mirror == 'x'   ? RstMirrorX::create(source)
                    : op.mirror == 'y' ? RstMirrorY::create(source)
                                       : RstRotate90::create(source, op.angle, op.block);
    if (!node) {
      source->end();
      state.SkipWithError("create failed");
      break;
    }
    std::unique_ptr<RstRead, RstEnd> chain(node);
    if (line.size() < node->line_bytes()) line.resize(node->line_bytes());
    held = held_by(node);
    out_bytes = 0;
    for (unsigned n; (n = node->read(line.data())) != 0;) out_bytes += n;
    benchmark::DoNotOptimize(out_bytes);
  }
  const double page_bytes = static_cast<double>(page.header.raw_line_bytes() * page.header.height);
  state.SetItemsProcessed(state.iterations() * uint64_t{page.header.width} * page.header.height);
  state.counters["held_bytes"] = static_cast<double>(held);
  state.counters["held_per_page"] = static_cast<double>(held) / page_bytes;
  state.counters["out_bytes"] = static_cast<double>(out_bytes);
}

// pamflip in its own process: reads the page file and writes the turned one.
void BM_Pamflip(benchmark::State& state, const char* flag) {
  const int kind = static_cast<int>(state.range(0));
  const BenchPage& page = bench_page(kind);
  char dir[] = "/tmp/rotate-bench-XXXXXX";
  if (!mkdtemp(dir)) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const std::string in = std::string(dir) + "/page.pnm";
  const std::string out = std::string(dir) + "/turned.pnm";
  RstTestPnm pnm;
  if (kind <= kDithered) {
    pnm = RstTestPnm::pbm(page.header.width, *page.rows);
  } else if (kind == kGrey) {
    pnm = RstTestPnm::pgm(page.header.width, *page.rows);
  } else {
    pnm = RstTestPnm::ppm(page.header.width, *page.rows);
  }
  pnm.save(in);
  const std::string command = std::string("pamflip ") + flag + " " + in + " > " + out;
  for (auto _ : state) {
    if (std::system(command.c_str()) != 0) {
      state.SkipWithError("pamflip failed");
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{page.header.width} * page.header.height);
  std::remove(in.c_str());
  std::remove(out.c_str());
  rmdir(dir);
}

void AllPages(benchmark::internal::Benchmark* b) {
  b->ArgName("page");
  for (int kind : {kText, kDithered, kGrey, kColour}) b->Arg(kind);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

void BitPages(benchmark::internal::Benchmark* b) {
  b->ArgName("page");
  for (int kind : {kText, kDithered}) b->Arg(kind);
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Page 0: 1-bit text 600 dpi; 1: 1-bit dithered 600 dpi; 2: grey 300 dpi;
// 3: RGB 300 dpi.
BENCHMARK_CAPTURE(BM_Ours, Line90, Op{90, false, false, 0})->Apply(AllPages);
BENCHMARK_CAPTURE(BM_Ours, Block90, Op{90, true, false, 0})->Apply(AllPages);
BENCHMARK_CAPTURE(BM_Ours, RunLength90, Op{90, true, true, 0})->Apply(BitPages);
BENCHMARK_CAPTURE(BM_Pamflip, Cw, "-cw")->Apply(AllPages);
BENCHMARK_CAPTURE(BM_Ours, Line180, Op{180, false, false, 0})->Apply(BitPages);
BENCHMARK_CAPTURE(BM_Ours, RunLength180, Op{180, true, true, 0})->Apply(BitPages);
BENCHMARK_CAPTURE(BM_Pamflip, R180, "-r180")->Apply(BitPages);
BENCHMARK_CAPTURE(BM_Ours, MirrorX, Op{0, false, false, 'x'})->Apply(BitPages);
BENCHMARK_CAPTURE(BM_Ours, MirrorXRunLength, Op{0, false, true, 'x'})->Apply(BitPages);
BENCHMARK_CAPTURE(BM_Pamflip, Lr, "-lr")->Apply(BitPages);
BENCHMARK_CAPTURE(BM_Ours, MirrorY, Op{0, false, false, 'y'})->Apply(BitPages);
BENCHMARK_CAPTURE(BM_Pamflip, Tb, "-tb")->Apply(BitPages);

}  // namespace
