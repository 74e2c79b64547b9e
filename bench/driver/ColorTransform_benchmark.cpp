// Colour transforms to sRGB and the colour judgement over an A4 page at
// 600 dpi (4960 x 7016 pixels, 24 bits): the matrix path of a monitor
// profile and the grid path of a scanner profile with an A2B0 lut16, side by
// side with lcms2's cmsDoTransform of the same profile to its sRGB; and the
// direct-colour judgement of an all-grey page, its worst case (every pixel
// is visited).
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "driver/render/ColorJud.h"
#include "driver/render/ColorTransform.h"
#include "driver/render/testing/IccTestProfile.h"

// After the platform types: lcms2 defines TRUE and FALSE when they are not.
#include <lcms2.h>

namespace {

constexpr std::size_t kWidth = 4960;
constexpr std::size_t kHeight = 7016;
constexpr std::size_t kPixels = kWidth * kHeight;

const std::vector<BYTE>& ColourPage() {
  static const std::vector<BYTE> page = [] {
    std::vector<BYTE> p(kPixels * 3);
    std::mt19937 random(7);
    for (BYTE& b : p) b = static_cast<BYTE>(random());
    return p;
  }();
  return page;
}

icc_test::Bytes ProfileOf(int kind) {
  return kind == 0 ? icc_test::MonitorProfile() : icc_test::ScannerLutProfile(17, false);
}

void BM_ColorTransformApply(benchmark::State& state) {
  const icc_test::Bytes profile = ProfileOf(static_cast<int>(state.range(0)));
  ColorTransform transform{};
  ColorTransformReset(&transform);
  if (ColorTransformLoadIccBytes(&transform, profile.data(), profile.size()) != 0) {
    state.SkipWithError("the profile was refused");
    return;
  }
  const std::vector<BYTE>& page = ColourPage();
  std::vector<BYTE> out(page.size());
  for (auto _ : state) {
    ColorTransformApply(&transform, page.data(), out.data(), kPixels);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
  state.SetLabel(state.range(0) == 0 ? "matrix" : "grid");
  ColorTransformReset(&transform);
}
BENCHMARK(BM_ColorTransformApply)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_Lcms2DoTransform(benchmark::State& state) {
  const icc_test::Bytes profile = ProfileOf(static_cast<int>(state.range(0)));
  cmsHPROFILE input =
      cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
  cmsHPROFILE srgb = cmsCreate_sRGBProfile();
  cmsHTRANSFORM transform =
      input != nullptr
          ? cmsCreateTransform(input, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, 0)
          : nullptr;
  if (transform == nullptr) {
    state.SkipWithError("lcms2 refused the profile");
  } else {
    const std::vector<BYTE>& page = ColourPage();
    std::vector<BYTE> out(page.size());
    for (auto _ : state) {
      cmsDoTransform(transform, page.data(), out.data(), static_cast<cmsUInt32Number>(kPixels));
      benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
    state.SetLabel(state.range(0) == 0 ? "matrix" : "grid");
    cmsDeleteTransform(transform);
  }
  if (input != nullptr) cmsCloseProfile(input);
  cmsCloseProfile(srgb);
}
BENCHMARK(BM_Lcms2DoTransform)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ColorJudScanDirect24(benchmark::State& state) {
  std::vector<BYTE> page(kPixels * 3);
  for (std::size_t i = 0; i < kPixels; ++i)
    page[i * 3] = page[i * 3 + 1] = page[i * 3 + 2] = static_cast<BYTE>(i % 251);
  const int mode = static_cast<int>(state.range(0));
  for (auto _ : state) {
    const int result = ColorJudScanDirect24(page.data(), static_cast<LONG>(kWidth),
                                            static_cast<LONG>(kHeight), mode);
    if (result == kColorJudColour) state.SkipWithError("a grey page was judged colour");
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kPixels));
  state.SetLabel(mode == kColorJudStrict ? "strict" : "tolerant");
}
BENCHMARK(BM_ColorJudScanDirect24)
    ->Arg(kColorJudStrict)
    ->Arg(kColorJudTolerant)
    ->Unit(benchmark::kMillisecond);

}  // namespace
