// Speed of RGB to grey on an A4 300 dpi page: the 3-to-1 fixed-point matrix
// stage with the sRGB luminance row, pulled line by line from an in-memory
// source, side by side with lcms2 converting the same pixels from a linear
// RGB profile (sRGB primaries) to a linear grey profile. The pixels come from
// a seeded generator.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/raster/color/ColorBenchPage.h"
#include "raster/color/RstTransformColorMatrix.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstRoot.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

void BM_MatrixStageRgbToGrey(benchmark::State& state) {
  RstTestSource::Config config;
  config.header =
      RstHeader(kBenchPageWidth, kBenchPageHeight, 8, 3, RstEncodeType::kRaw, RstColorType::rgb());
  config.lines = bench_rgb_page();
  RstTestSource* source = RstTestSource::create(std::move(config));
  RstDoubleMatrix luminance;
  const double row[3] = {0.2126, 0.7152, 0.0722};
  luminance.init(1, 3, row, false);
  std::unique_ptr<RstRead, RstEnd> stage(
      RstTransformColorMatrix::create(source, luminance, RstColorType::gray()));
  if (!stage) {
    state.SkipWithError("stage not created");
    return;
  }
  std::vector<std::uint8_t> line(stage->line_bytes());
  for (auto _ : state) {
    stage->reset();
    for (std::uint32_t y = 0; y < kBenchPageHeight; ++y) stage->read(line.data());
    benchmark::DoNotOptimize(line.data());
  }
  bench_set_page_counters(state);
}

void BM_Lcms2RgbToGrey(benchmark::State& state) {
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsCIExyY d65;
  cmsWhitePointFromTemp(&d65, 6504);
  cmsHPROFILE rgb = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsHPROFILE gray = cmsCreateGrayProfile(&d65, linear);
  cmsFreeToneCurve(linear);
  cmsHTRANSFORM transform = rgb && gray
                                ? cmsCreateTransform(rgb, TYPE_RGB_8, gray, TYPE_GRAY_8,
                                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                                : nullptr;
  if (rgb) cmsCloseProfile(rgb);
  if (gray) cmsCloseProfile(gray);
  if (!transform) {
    state.SkipWithError("transform not created");
    return;
  }
  const BenchLines& lines = bench_rgb_page();
  std::vector<std::uint8_t> line(kBenchPageWidth);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < kBenchPageHeight; ++y) {
      cmsDoTransform(transform, lines[y].data(), line.data(), kBenchPageWidth);
    }
    benchmark::DoNotOptimize(line.data());
  }
  cmsDeleteTransform(transform);
  bench_set_page_counters(state);
}

BENCHMARK(BM_MatrixStageRgbToGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms2RgbToGrey)->Unit(benchmark::kMillisecond);

}  // namespace
