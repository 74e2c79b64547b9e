// JBIG pages through the node layer. A T.85 TIFF page of the A4 600 dpi text
// page written by RstWriteTIFF into memory, side by side with the JBIG core
// coding the same page at the same BIH parameters (L0 128, MX 0, options 0)
// into a byte vector: the distance between the two is what the codec object,
// the push writer, the strip view and the TIFF framing cost. And an A4 300
// dpi ITU L*a*b* page as a T.43 kind 48 stream, both ways, with the memory
// its plane buffers take (one stripe of the 24 planes).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/raster/PhotoPage.h"
#include "bench/raster/codec/BenchPageNodes.h"
#include "bench/raster/codec/CcittBenchPages.h"
#include "raster/codec/JbigContext.h"
#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/codec/RstReadJBIG.h"
#include "raster/codec/RstWriteJBIG.h"
#include "raster/codec/testing/JbigNodeTesting.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/tiff/RstWriteTIFF.h"

namespace {

[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

const ccitt_bench::Page& text_page() { return ccitt_bench::page(600, 0); }

void put(JbigContext*, uint8_t b, void* user) {
  static_cast<std::vector<uint8_t>*>(user)->push_back(b);
}

void BM_JbigCoreT85(benchmark::State& state) {
  const ccitt_bench::Page& p = text_page();
  auto context = std::make_unique<JbigContext>();
  std::vector<uint8_t> out;
  out.reserve(1 << 20);
  for (auto _ : state) {
    out.clear();
    JbigContext* c = context.get();
    rstJbigInitEncoder(c, 0, 1, 4, sizeof(JbigContext));
    rstJbigSetSize(c, p.width, p.height);
    rstJbigSetByteSink(c, put, &out);
    rstJbigWriteHeader(c);
    rstJbigStartEncoder(c);
    for (const auto& row : p.rows) rstJbigEncodeLine(c, row.data());
    rstJbigFinishEncoder(c);
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["bytes"] = static_cast<double>(out.size());
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * p.width * p.height / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_T85TiffPage(benchmark::State& state) {
  const ccitt_bench::Page& p = text_page();
  const RstWriteTIFFOption option(600, 600, RstEncodeType::kJBIGT85);
  int64_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RstRead* source = ccitt_bench::rows_source(p.width, p.rows);
    MemoryOutputStorage out(1 << 20);
    state.ResumeTiming();
    std::unique_ptr<RstWrite, RstEnd> writer(RstWriteTIFF::create(source, &out, &option));
    while (writer->write() != 0) {
    }
    writer.reset();
    size = out.size();
  }
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * p.width * p.height / 1e6,
                         benchmark::Counter::kIsRate);
}

// The photo page's bytes taken as ITU L*a*b* samples.
const bench_pages::RgbPage& lab_page() {
  static const bench_pages::RgbPage page = bench_pages::make_photo_page(300, 43);
  return page;
}

RstHeader lab_header(const bench_pages::RgbPage& p) {
  return RstHeader(p.width, p.height, 8, 3, RstEncodeType::kRaw, RstColorType::itu_lab());
}

jbig_node_testing::Lines lab_lines(const bench_pages::RgbPage& p) {
  jbig_node_testing::Lines lines(p.height);
  for (uint32_t y = 0; y < p.height; ++y) {
    lines[y].assign(p.row(y), p.row(y) + size_t{p.width} * 3);
  }
  return lines;
}

double plane_buffer_bytes(const bench_pages::RgbPage& p) {
  return 24.0 * 128 * ((p.width + 7) / 8);
}

void BM_T43LabEncode(benchmark::State& state) {
  const bench_pages::RgbPage& p = lab_page();
  RstTestSource::Config config;
  config.header = lab_header(p);
  config.lines = lab_lines(p);
  int64_t size = 0;
  for (auto _ : state) {
    state.PauseTiming();
    RstRead* source = RstTestSource::create(config);
    MemoryOutputStorage out(1 << 20);
    state.ResumeTiming();
    std::unique_ptr<RstWrite, RstEnd> writer(RstWriteJBIGT43::create(source, &out, nullptr, false));
    while (writer->write() != 0) {
    }
    writer.reset();
    size = out.size();
  }
  state.counters["bytes"] = static_cast<double>(size);
  state.counters["plane_buffers"] = plane_buffer_bytes(p);
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * p.width * p.height / 1e6,
                         benchmark::Counter::kIsRate);
}

void BM_T43LabDecode(benchmark::State& state) {
  const bench_pages::RgbPage& p = lab_page();
  const std::vector<uint8_t> stream = jbig_node_testing::write_t43(lab_header(p), lab_lines(p));
  std::vector<uint8_t> line(size_t{p.width} * 3);
  for (auto _ : state) {
    ByteArrayInputStorage in(stream.data(), static_cast<int64_t>(stream.size()));
    std::unique_ptr<RstRead, RstEnd> reader(RstReadJBIGT43::create(&in, nullptr));
    uint64_t lines = 0;
    while (reader->read(line.data()) != 0) ++lines;
    benchmark::DoNotOptimize(lines);
  }
  state.counters["bytes"] = static_cast<double>(stream.size());
  state.counters["plane_buffers"] = plane_buffer_bytes(p);
  state.counters["Mpixel/s"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * p.width * p.height / 1e6,
                         benchmark::Counter::kIsRate);
}

BENCHMARK(BM_JbigCoreT85)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_T85TiffPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_T43LabEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_T43LabDecode)->Unit(benchmark::kMillisecond);

}  // namespace
