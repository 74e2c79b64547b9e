// Speed of RGB to grey on an A4 300 dpi page: the 3-to-1 fixed-point matrix
// stage with the sRGB luminance row, pulled line by line from an in-memory
// source, side by side with lcms2 converting the same pixels from a linear
// RGB profile (sRGB primaries) to a linear grey profile. The pixels come from
// a seeded generator.
#include <benchmark/benchmark.h>
#include <lcms2.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "raster/color/RstTransformColorMatrix.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstRoot.h"
#include "raster/core/testing/RstTestSource.h"

namespace {

// Both benchmarks turn one shared page into grey, line by line into a single reused output line,
// and differ only in the converter. page() builds the pixels once and keeps them for the whole
// run. Matrix, profiles, transform and source are set up ahead of the timed loops, so those loops
// measure conversion and line delivery alone.
constexpr std::uint32_t kWidth = 2480;  // A4 at 300 dpi
constexpr std::uint32_t kHeight = 3508;

using Lines = std::vector<std::vector<std::uint8_t>>;

// The fixed seed gives the same bytes in every run. The page takes 2480 * 3 = 7440 bytes a line,
// about 26 MB in all, and is built on the first call.
const Lines& page() {
  static const Lines lines = [] {
    std::mt19937 rng(300);
    Lines l(kHeight, std::vector<std::uint8_t>(std::size_t{kWidth} * 3));
    for (auto& line : l) {
      for (auto& b : line) b = static_cast<std::uint8_t>(rng());
    }
    return l;
  }();
  return lines;
}

void set_pixels(benchmark::State& state) {
  // The cast comes first so that the product is 64-bit: a page has 8,699,840 pixels, and 494
  // iterations would already overflow 32 bits.
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight);
  // Counts the three RGB bytes read per pixel, not the one grey byte written.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * kWidth * kHeight * 3);
}

void BM_MatrixStageRgbToGrey(benchmark::State& state) {
  RstTestSource::Config config;
  config.header = RstHeader(kWidth, kHeight, 8, 3, RstEncodeType::kRaw, RstColorType::rgb());
  config.lines = page();
  RstTestSource* source = RstTestSource::create(std::move(config));
  RstDoubleMatrix luminance;
  // The weights add up to 1, so white stays at full scale.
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
    for (std::uint32_t y = 0; y < kHeight; ++y) stage->read(line.data());
    benchmark::DoNotOptimize(line.data());
  }
  set_pixels(state);
}

void BM_Lcms2RgbToGrey(benchmark::State& state) {
  const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1.0}, {0.30, 0.60, 1.0}, {0.15, 0.06, 1.0}};
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  // All three channels share one curve, which is why it is freed only once.
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsCIExyY d65;
  cmsWhitePointFromTemp(&d65, 6504);
  cmsHPROFILE rgb = cmsCreateRGBProfile(&d65, &primaries, curves);
  cmsHPROFILE gray = cmsCreateGrayProfile(&d65, linear);
  cmsFreeToneCurve(linear);
  // NOCACHE turns off the lcms2 shortcut for a pixel equal to the one before it.
  cmsHTRANSFORM transform = rgb && gray
                                ? cmsCreateTransform(rgb, TYPE_RGB_8, gray, TYPE_GRAY_8,
                                                     INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOCACHE)
                                : nullptr;
  // The transform no longer needs the profiles once it exists.
  if (rgb) cmsCloseProfile(rgb);
  if (gray) cmsCloseProfile(gray);
  if (!transform) {
    state.SkipWithError("transform not created");
    return;
  }
  const Lines& lines = page();
  std::vector<std::uint8_t> line(kWidth);
  for (auto _ : state) {
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      cmsDoTransform(transform, lines[y].data(), line.data(), kWidth);
    }
    benchmark::DoNotOptimize(line.data());
  }
  cmsDeleteTransform(transform);
  set_pixels(state);
}

BENCHMARK(BM_MatrixStageRgbToGrey)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Lcms2RgbToGrey)->Unit(benchmark::kMillisecond);

}  // namespace
