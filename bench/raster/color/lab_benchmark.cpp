// Speed of the colour-space conversions on an A4 300 dpi page of seeded
// random pixels (and, for RGB to ITU Lab, also on the photograph-like page
// Ghostscript renders from bench/raster/photo_page.ps: "page" 1), each pulled line by line through
// the chain that RstTransformColorTo builds, side by side with lcms2 converting the same pixels
// between equivalent profiles:
// - RGB to GrayReverse (the colour-to-monochrome road): a linear RGB profile
//   of the sRGB primaries to a linear grey profile, output inverted;
// - RGB to ITU Lab: an RGB profile of the sRGB primaries, D65 and gamma 2.2
//   to 8-bit Lab under D50 (lcms2 precalculates a table for 8-bit data);
// - ITU Lab to RGB: the way back, 8-bit Lab to that RGB profile.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "bench/raster/GhostscriptPhotoPage.h"
#include "bench/raster/color/ColorBenchPage.h"
#include "raster/color/RstTransformColorSRGBToITULAB.h"
#include "raster/color/RstTransformColorTo.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstRoot.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

// The page of argument 0 of a benchmark: 0 random pixels, 1 the photo page
// as lines (empty when it was not rendered).
const BenchLines& page_lines(benchmark::State& state) {
  if (state.range(0) == 0) return bench_rgb_page();
  static const BenchLines photo = [] {
    const bench_pages::RgbPage& p = bench_pages::ghostscript_photo_page();
    BenchLines l;
    if (p.width != kBenchPageWidth || p.height != kBenchPageHeight) return l;
    for (uint32_t y = 0; y < p.height; ++y) l.emplace_back(p.row(y), p.row(y) + p.width * 3);
    return l;
  }();
  return photo;
}

// Pulls the page through RstTransformColorTo from `source` to `target`.
void run_chain(benchmark::State& state, const RstColorType* source, const RstColorType* target,
               const BenchLines& lines) {
  if (lines.empty()) {
    state.SkipWithError("photo page not rendered");
    return;
  }
  RstTestSource::Config config;
  config.header = RstHeader(kBenchPageWidth, kBenchPageHeight, 8, 3, RstEncodeType::kRaw, source);
  config.lines = lines;
  RstTestSource* input = RstTestSource::create(std::move(config));
  std::unique_ptr<RstRead, RstEnd> chain(RstTransformColorTo::create(input, target));
  if (!chain) {
    state.SkipWithError("chain not created");
    return;
  }
  std::vector<std::uint8_t> line(chain->line_bytes());
  for (auto _ : state) {
    chain->reset();
    for (std::uint32_t y = 0; y < kBenchPageHeight; ++y) chain->read(line.data());
    benchmark::DoNotOptimize(line.data());
  }
  bench_set_page_counters(state);
}

cmsHPROFILE rgb_profile(double gamma) {
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  const cmsCIEXYZ d65_xyz = {kRstD65White[0], kRstD65White[1], kRstD65White[2]};
  cmsCIExyY d65;
  cmsXYZ2xyY(&d65, &d65_xyz);
  cmsToneCurve* curve = cmsBuildGamma(nullptr, gamma);
  cmsToneCurve* curves[3] = {curve, curve, curve};
  cmsHPROFILE p = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsFreeToneCurve(curve);
  return p;
}

// Converts the page with lcms2 from `in` to `out` (both closed here).
void run_lcms2(benchmark::State& state, cmsHPROFILE in, cmsUInt32Number in_format, cmsHPROFILE out,
               cmsUInt32Number out_format, unsigned out_channels, const BenchLines& lines) {
  cmsHTRANSFORM transform = in && out ? cmsCreateTransform(in, in_format, out, out_format,
                                                           INTENT_RELATIVE_COLORIMETRIC, 0)
                                      : nullptr;
  if (in) cmsCloseProfile(in);
  if (out) cmsCloseProfile(out);
  if (!transform) {
    state.SkipWithError("transform not created");
    return;
  }
  if (lines.empty()) {
    cmsDeleteTransform(transform);
    state.SkipWithError("photo page not rendered");
    return;
  }
  std::vector<std::uint8_t> line(std::size_t{kBenchPageWidth} * out_channels);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < kBenchPageHeight; ++y) {
      cmsDoTransform(transform, lines[y].data(), line.data(), kBenchPageWidth);
    }
    benchmark::DoNotOptimize(line.data());
  }
  cmsDeleteTransform(transform);
  bench_set_page_counters(state);
}

void BM_RgbToGrayReverse(benchmark::State& state) {
  run_chain(state, RstColorType::rgb(), RstColorType::gray_reverse(), bench_rgb_page());
}

void BM_Lcms2RgbToGrayReverse(benchmark::State& state) {
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  const cmsCIEXYZ d65_xyz = {kRstD65White[0], kRstD65White[1], kRstD65White[2]};
  cmsCIExyY d65;
  cmsXYZ2xyY(&d65, &d65_xyz);
  cmsHPROFILE gray = cmsCreateGrayProfile(&d65, linear);
  cmsFreeToneCurve(linear);
  run_lcms2(state, rgb_profile(1.0), TYPE_RGB_8, gray, TYPE_GRAY_8_REV, 1, bench_rgb_page());
}

void BM_RgbToItuLab(benchmark::State& state) {
  run_chain(state, RstColorType::rgb(), RstColorType::itu_lab(), page_lines(state));
}

void BM_Lcms2RgbToLab(benchmark::State& state) {
  run_lcms2(state, rgb_profile(2.2), TYPE_RGB_8, cmsCreateLab4Profile(nullptr), TYPE_Lab_8, 3,
            page_lines(state));
}

void BM_ItuLabToRgb(benchmark::State& state) {
  run_chain(state, RstColorType::itu_lab(), RstColorType::rgb(), bench_rgb_page());
}

void BM_Lcms2LabToRgb(benchmark::State& state) {
  run_lcms2(state, cmsCreateLab4Profile(nullptr), TYPE_Lab_8, rgb_profile(2.2), TYPE_RGB_8, 3,
            bench_rgb_page());
}

BENCHMARK(BM_RgbToGrayReverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms2RgbToGrayReverse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbToItuLab)->ArgName("page")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms2RgbToLab)->ArgName("page")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ItuLabToRgb)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms2LabToRgb)->Unit(benchmark::kMillisecond);

}  // namespace
