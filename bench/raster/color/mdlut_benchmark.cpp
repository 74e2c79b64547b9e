// Speed of the colour-table filter on an A4 600 dpi page: the 3-in, 3-out,
// 8-bit kernel over a 17-point table (the ITU Lab to RGB conversion of every
// MRC page), side by side with lcms2 interpolating the same table (a 17-point
// CLUT stage in a device link; tetrahedral), and the 4-in, 4-out, 16-bit
// kernel. The pixels come from a seeded generator: sixteen distinct lines
// repeat down the page.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "raster/color/MDLUTLinearObject.h"

namespace {

constexpr uint32_t kWidth = 4961;  // A4 at 600 dpi
constexpr uint32_t kHeight = 7016;
constexpr std::size_t kLines = 16;

using Bytes = std::vector<uint8_t>;

std::vector<Bytes> random_lines(std::size_t bytes, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<Bytes> lines(kLines, Bytes(bytes));
  for (Bytes& l : lines) {
    for (uint8_t& b : l) b = static_cast<uint8_t>(rng());
  }
  return lines;
}

// An upstream codec object that hands out the prepared lines in turn.
struct LineSource : TamselObject {
  const std::vector<Bytes>* lines;
  std::size_t next;
  uint32_t bits_per_pixel;
};

int32_t source_header(TamselObject* object, void* record) {
  auto* s = static_cast<LineSource*>(object);
  *static_cast<TamselImageHeader*>(record) = {kWidth, kHeight,
                                              rst_tamsel_format(s->bits_per_pixel, 0x08),
                                              kTamselChannelOrderNode, nullptr};
  return 1;
}

int32_t source_line(TamselObject* object, void* line) {
  auto* s = static_cast<LineSource*>(object);
  const Bytes& l = (*s->lines)[s->next++ % kLines];
  std::memcpy(line, l.data(), l.size());
  return 1;
}

int32_t source_destroy(TamselObject* object) {
  delete static_cast<LineSource*>(object);
  return 1;
}

void set_pixels(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kWidth * kHeight);
}

// One page through the filter of `in` to `out` channels of `bits`.
void run_filter(benchmark::State& state, uint32_t in, uint32_t out, uint32_t bits, uint32_t grid) {
  const int64_t table_bytes = rst_mdlut_table_bytes(grid, in, out, bits);
  const Bytes table = random_lines(static_cast<std::size_t>(table_bytes), 5)[0];
  const std::vector<Bytes> lines = random_lines(std::size_t{kWidth} * in * bits / 8, 9);
  auto* source = new LineSource{};
  source->status = 1;
  source->header = &source_header;
  source->line = &source_line;
  source->destroy = &source_destroy;
  source->lines = &lines;
  source->bits_per_pixel = in * bits;
  const MDLUTLinearArg_ arg{static_cast<uint8_t>(bits), static_cast<uint8_t>(in),
                            static_cast<uint8_t>(out), static_cast<uint8_t>(grid), table.data()};
  TamselObject* filter = rstCreateMDLUTLinear(source, &arg, 0x08);
  if (!filter || filter->status <= 0) {
    state.SkipWithError("filter not created");
    rst_tamsel_destroy(filter);
    return;
  }
  Bytes line(std::size_t{kWidth} * out * bits / 8);
  for (auto _ : state) {
    for (uint32_t y = 0; y < kHeight; ++y) filter->line(filter, line.data());
    benchmark::DoNotOptimize(line.data());
  }
  rst_tamsel_destroy(filter);
  set_pixels(state);
}

void BM_MDLUT3To3Bits8Grid17(benchmark::State& state) { run_filter(state, 3, 3, 8, 17); }
void BM_MDLUT4To4Bits16Grid17(benchmark::State& state) { run_filter(state, 4, 4, 16, 17); }

// lcms2 over the same kind of 17-point table (widened to 16 bits, first
// channel slowest as lcms2 also lays out its CLUT). range(0) 1: lcms2's own
// optimisation of the transform; 0: the stage evaluated as given.
void BM_Lcms2RGB8Grid17(benchmark::State& state) {
  const Bytes table = random_lines(17 * 17 * 17 * 3, 5)[0];
  std::vector<cmsUInt16Number> wide(table.size());
  for (std::size_t i = 0; i < table.size(); ++i)
    wide[i] = static_cast<cmsUInt16Number>(table[i] * 257);
  cmsPipeline* pipeline = cmsPipelineAlloc(nullptr, 3, 3);
  cmsStage* clut = cmsStageAllocCLut16bit(nullptr, 17, 3, 3, wide.data());
  cmsHPROFILE link = cmsCreateProfilePlaceholder(nullptr);
  cmsHTRANSFORM transform = nullptr;
  if (pipeline && clut && link && cmsPipelineInsertStage(pipeline, cmsAT_BEGIN, clut)) {
    clut = nullptr;  // the pipeline owns it
    cmsSetProfileVersion(link, 4.3);
    cmsSetDeviceClass(link, cmsSigLinkClass);
    cmsSetColorSpace(link, cmsSigRgbData);
    cmsSetPCS(link, cmsSigRgbData);
    if (cmsWriteTag(link, cmsSigAToB0Tag, pipeline)) {
      const cmsUInt32Number flags = cmsFLAGS_NOCACHE | (state.range(0) ? 0 : cmsFLAGS_NOOPTIMIZE);
      transform =
          cmsCreateTransform(link, TYPE_RGB_8, nullptr, TYPE_RGB_8, INTENT_PERCEPTUAL, flags);
    }
  }
  if (clut) cmsStageFree(clut);
  if (pipeline) cmsPipelineFree(pipeline);
  if (link) cmsCloseProfile(link);
  if (!transform) {
    state.SkipWithError("lcms2 transform not created");
    return;
  }
  const std::vector<Bytes> lines = random_lines(std::size_t{kWidth} * 3, 9);
  Bytes line(std::size_t{kWidth} * 3);
  for (auto _ : state) {
    for (uint32_t y = 0; y < kHeight; ++y)
      cmsDoTransform(transform, lines[y % kLines].data(), line.data(), kWidth);
    benchmark::DoNotOptimize(line.data());
  }
  cmsDeleteTransform(transform);
  set_pixels(state);
}

}  // namespace

BENCHMARK(BM_MDLUT3To3Bits8Grid17)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms2RGB8Grid17)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MDLUT4To4Bits16Grid17)->Unit(benchmark::kMillisecond);
