// JBIG encoding and decoding of the A4 600 dpi text and dithered pages, side
// by side with libjbig at the same BIH parameters: one layer, L0 128, MX 0,
// order 0, options TPBON. Reports megapixels per second and the size of the
// bi-level image entity.
#include <benchmark/benchmark.h>

extern "C" {
#include <jbig.h>
}

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/raster/codec/CcittBenchPages.h"
#include "raster/codec/JbigContext.h"

namespace {

using ccitt_bench::Page;
using ccitt_bench::page;

// Four benchmarks share the page chosen by bench_page and gather the coded bytes in an Output. Our
// encoder hands over bytes one at a time through put, while libjbig delivers blocks through
// libjbig_out. The decoding benchmarks encode the page once before the timed loop, each with its
// own side's encoder, and then decode those bytes on every iteration. After the loop our side is
// checked by the context status and, for decoding, against the source rows; libjbig's decoder is
// checked by its return code on every pass.
constexpr uint32_t kStripeLines = 128;
// Goes to both encoders as it stands, so the bit from our header has to mean TPBON in libjbig's
// option word too.
constexpr uint8_t kOptions = kJbigTpBOn;

struct Output {
  std::vector<uint8_t> bytes;
};

void put(JbigContext*, uint8_t b, void* user) { static_cast<Output*>(user)->bytes.push_back(b); }

struct Input {
  const uint8_t* at;
  const uint8_t* end;
};

// A returned byte has no room for an error, so running out of input is reported through the
// context's status and the 0 is only a filler. The Input is advanced by reading and serves one
// pass.
uint8_t get(JbigContext* c, void* user) {
  auto* in = static_cast<Input*>(user);
  if (in->at == in->end) {
    rstJbigSetStatus(c, kJbigIoFailed);
    return 0;
  }
  return *in->at++;
}

const Page& bench_page(const benchmark::State& state) {
  return page(600, static_cast<int>(state.range(0)));
}

// Starts from rstJbigInitEncoder on each call, which lets one context serve all iterations. Size,
// stripe height, options and sink are set before the header is written, since the header carries
// the parameters and goes out through the sink.
void encode_ours(JbigContext* c, const Page& p, Output& out) {
  out.bytes.clear();
  rstJbigInitEncoder(c, 0, 1, 4, sizeof(JbigContext));
  rstJbigSetSize(c, p.width, p.height);
  rstJbigSetStripeLines(c, kStripeLines);
  rstJbigSetOptions(c, kOptions);
  rstJbigSetByteSink(c, put, &out);
  rstJbigWriteHeader(c);
  rstJbigStartEncoder(c);
  for (const auto& row : p.rows) rstJbigEncodeLine(c, row.data());
  rstJbigFinishEncoder(c);
}

// The page as one contiguous bitmap, as libjbig takes it.
std::vector<uint8_t> bitmap(const Page& p) {
  // Rows are joined without gaps, so a row must hold exactly (width + 7) / 8 bytes for libjbig to
  // find the next one.
  std::vector<uint8_t> b;
  for (const auto& row : p.rows) b.insert(b.end(), row.begin(), row.end());
  return b;
}

void libjbig_out(unsigned char* start, size_t len, void* file) {
  auto* out = static_cast<Output*>(file);
  out->bytes.insert(out->bytes.end(), start, start + len);
}

void encode_libjbig(std::vector<uint8_t>& image, const Page& p, Output& out) {
  out.bytes.clear();
  // libjbig takes an array of plane pointers, here a single plane for a bilevel page. It reads the
  // pixels through this pointer, so the image has to stay alive until jbg_enc_out returns.
  unsigned char* planes[1] = {image.data()};
  jbg_enc_state s;
  jbg_enc_init(&s, p.width, p.height, 1, planes, libjbig_out, &out);
  // Zero resolution reductions leave one layer. This and the options call replace libjbig's
  // defaults, without which the two sides would code with different parameters.
  jbg_enc_layers(&s, 0);
  jbg_enc_options(&s, 0, kOptions, kStripeLines, 0, 0);
  jbg_enc_out(&s);
  jbg_enc_free(&s);
}

void BM_EncodeOurs(benchmark::State& state) {
  const Page& p = bench_page(state);
  auto c = std::make_unique<JbigContext>();
  Output out;
  for (auto _ : state) {
    encode_ours(c.get(), p, out);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  if (rstJbigGetStatus(c.get()) != 0) state.SkipWithError("encoding failed");
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["bytes"] = static_cast<double>(out.bytes.size());
}

void BM_EncodeLibjbig(benchmark::State& state) {
  const Page& p = bench_page(state);
  std::vector<uint8_t> image = bitmap(p);
  Output out;
  for (auto _ : state) {
    encode_libjbig(image, p, out);
    benchmark::DoNotOptimize(out.bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["bytes"] = static_cast<double>(out.bytes.size());
}

// Both decoders fill a whole-page bitmap.
void BM_DecodeOurs(benchmark::State& state) {
  const Page& p = bench_page(state);
  auto c = std::make_unique<JbigContext>();
  Output coded;
  encode_ours(c.get(), p, coded);
  const size_t row_bytes = (p.width + 7) / 8;
  std::vector<uint8_t> image(row_bytes * p.height);
  for (auto _ : state) {
    // Made anew for each pass, because get moves the start pointer to the end of the data.
    Input in{coded.bytes.data(), coded.bytes.data() + coded.bytes.size()};
    rstJbigInitDecoder(c.get(), 0, 1, 4, sizeof(JbigContext));
    rstJbigSetByteSource(c.get(), get, &in);
    rstJbigReadHeader(c.get());
    rstJbigStartDecoder(c.get());
    for (uint32_t y = 0; y < p.height; ++y) rstJbigDecodeLine(c.get(), &image[y * row_bytes]);
    rstJbigFinishDecoder(c.get());
    benchmark::DoNotOptimize(image.data());
  }
  // The image left by the last pass is compared with the page's joined rows, padding bits
  // included.
  if (rstJbigGetStatus(c.get()) != 0 || std::memcmp(image.data(), bitmap(p).data(), image.size())) {
    state.SkipWithError("decoding failed");
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["bytes"] = static_cast<double>(coded.bytes.size());
}

void BM_DecodeLibjbig(benchmark::State& state) {
  const Page& p = bench_page(state);
  std::vector<uint8_t> image = bitmap(p);
  Output coded;
  encode_libjbig(image, p, coded);
  for (auto _ : state) {
    jbg_dec_state d;
    jbg_dec_init(&d);
    size_t used = 0;
    const int r = jbg_dec_in(&d, coded.bytes.data(), coded.bytes.size(), &used);
    // The bitmap belongs to the decoder state, so it is used before jbg_dec_free releases it.
    benchmark::DoNotOptimize(jbg_dec_getimage(&d, 0));
    jbg_dec_free(&d);
    if (r != JBG_EOK) state.SkipWithError("libjbig decoding failed");
  }
  state.SetItemsProcessed(state.iterations() * uint64_t{p.width} * p.height);
  state.counters["bytes"] = static_cast<double>(coded.bytes.size());
}

void Pages(benchmark::internal::Benchmark* b) {
  b->ArgNames({"picture"});
  b->Arg(0)->Arg(1);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_EncodeOurs)->Apply(Pages);
BENCHMARK(BM_EncodeLibjbig)->Apply(Pages);
BENCHMARK(BM_DecodeOurs)->Apply(Pages);
BENCHMARK(BM_DecodeLibjbig)->Apply(Pages);

}  // namespace
