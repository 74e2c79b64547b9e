// Background removal between the light and dark masks of a strip: the part
// of a mixed component whose gray lies further from its ring goes, single
// components stay, the three modes, empty masks, raw and run-length masks
// alike, and refusals.
#include "raster/segment/RstRemoveBackground.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/segment/testing/RstLabelTesting.h"

namespace {

using namespace rst_label_testing;

// The gray strip: `ground` everywhere, then each painted rectangle.
struct Paint {
  uint32_t x0, y0, x1, y1;
  uint8_t value;
};

RstTestSource* gray_source(uint32_t w, uint32_t h, uint8_t ground,
                           const std::vector<Paint>& paints) {
  RstTestSource::Config config;
  config.header = RstHeader(w, h, 8, 1, RstEncodeType::kRaw, RstColorType::gray());
  config.lines.assign(h, std::vector<uint8_t>(w, ground));
  for (const Paint& p : paints)
    for (uint32_t y = p.y0; y <= p.y1; ++y)
      for (uint32_t x = p.x0; x <= p.x1; ++x) config.lines[y][x] = p.value;
  return RstTestSource::create(std::move(config));
}

// Every run-length line of `node` as a bitmap.
Bitmap read_runs(RstRead* node, uint32_t w, uint32_t h) {
  Bitmap b = Bitmap::blank(w, h);
  const auto lines = rst_test_read_all(node);
  EXPECT_EQ(lines.size(), h);
  for (uint32_t y = 0; y < lines.size() && y < h; ++y) {
    std::vector<int32_t> runs(lines[y].size() / 4);
    std::memcpy(runs.data(), lines[y].data(), runs.size() * 4);
    for (size_t i = 0; i + 1 < runs.size() && runs[i] >= 0; i += 2) {
      for (int32_t x = runs[i]; x <= runs[i + 1]; ++x) b.pixels[y][static_cast<uint32_t>(x)] = 1;
    }
  }
  return b;
}

constexpr uint32_t kW = 40, kH = 24;

// A component made of a light part (columns 5 .. 9) and a dark part (10 ..
// 14), and a lone light component far from it.
Bitmap light_mask() {
  Bitmap b = Bitmap::blank(kW, kH);
  b.fill(5, 5, 9, 14);
  b.fill(30, 5, 33, 14);
  return b;
}
Bitmap dark_mask() {
  Bitmap b = Bitmap::blank(kW, kH);
  b.fill(10, 5, 14, 14);
  return b;
}

Bitmap run(uint8_t ground, uint32_t mode, bool runs, const Bitmap& light, const Bitmap& dark) {
  RstTestReportScope reports;
  RstRead* node = RstRemoveBackground::create(
      gray_source(kW, kH, ground, {{5, 5, 9, 14, 200}, {10, 5, 14, 14, 60}, {30, 5, 33, 14, 200}}),
      runs ? source_runs(light) : source1(light), runs ? source_runs(dark) : source1(dark), 1,
      mode);
  EXPECT_NE(node, nullptr);
  if (!node) return Bitmap::blank(kW, kH);
  const RstHeader h(*node);
  EXPECT_EQ(h.encode_type, RstEncodeType::kRunLength);
  EXPECT_EQ(h.bits_per_sample, 1u);
  const Bitmap out = read_runs(node, kW, kH);
  node->end();
  EXPECT_TRUE(reports.errors().empty());
  return out;
}

TEST(RstRemoveBackground, DropsThePartFurtherFromTheRing) {
  const Bitmap light = light_mask(), dark = dark_mask();
  Bitmap lone = Bitmap::blank(kW, kH);
  lone.fill(30, 5, 33, 14);
  Bitmap dark_and_lone = lone;
  dark_and_lone.fill(10, 5, 14, 14);
  Bitmap light_kept = light;  // the light part wins, the dark one goes
  const struct {
    const char* name;
    uint8_t ring;
    uint32_t mode;
    Bitmap expected;
  } cases[] = {
      // Ring 190: |190 - 60| > |190 - 200|, the light part is background.
      {"ring 190, union", 190, 2, dark_and_lone},
      {"ring 190, light", 190, 1, lone},
      {"ring 190, dark", 190, 0, dark},
      // Ring 100: the dark part is background.
      {"ring 100, union", 100, 2, light_kept},
      {"ring 100, light", 100, 1, light_kept},
      {"ring 100, dark", 100, 0, Bitmap::blank(kW, kH)},
  };
  for (const auto& c : cases) {
    for (bool runs : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (runs ? ", run-length masks" : ", raw masks"));
      EXPECT_EQ(run(c.ring, c.mode, runs, light, dark).pixels, c.expected.pixels);
    }
  }
}

TEST(RstRemoveBackground, EmptyMasksGiveAnEmptyMask) {
  const Bitmap empty = Bitmap::blank(kW, kH);
  for (uint32_t mode : {0u, 1u, 2u}) {
    for (bool runs : {false, true}) {
      SCOPED_TRACE(std::to_string(mode) + (runs ? " run-length" : " raw"));
      EXPECT_EQ(run(190, mode, runs, empty, empty).pixels, empty.pixels);
    }
  }
  // Without mixed components each mask passes as it is.
  Bitmap light = Bitmap::blank(kW, kH);
  light.fill(2, 2, 6, 6);
  Bitmap dark = Bitmap::blank(kW, kH);
  dark.fill(20, 10, 25, 20);
  EXPECT_EQ(run(190, 1, true, light, dark).pixels, light.pixels);
  EXPECT_EQ(run(190, 0, false, light, dark).pixels, dark.pixels);
}

TEST(RstRemoveBackground, Refuses) {
  const Bitmap b = Bitmap::blank(8, 8);
  RstTestReportScope reports;
  RstTestSource* gray =
      RstTestSource::create(RstHeader(8, 8, 8, 1, RstEncodeType::kRaw, RstColorType::gray()));
  RstTestSource* light = source1(b);
  RstTestSource* dark = source_runs(b);
  RstTestSource* small = source1(Bitmap::blank(8, 7));
  EXPECT_EQ(RstRemoveBackground::create(gray, light, dark, 1, 5), nullptr);
  EXPECT_EQ(RstRemoveBackground::create(gray, light, dark, 0, 2), nullptr);
  EXPECT_EQ(RstRemoveBackground::create(gray, nullptr, dark, 1, 2), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstRemoveBackground::create()"));
  EXPECT_EQ(RstRemoveBackground::create(gray, light, small, 1, 2), nullptr);
  EXPECT_EQ(RstRemoveBackground::create(light, gray, dark, 1, 2), nullptr);
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_LINK, "RstRemoveBackground::create()"));
  // Every input is still the caller's and reads from the start.
  EXPECT_EQ(rst_test_read_all(light).size(), 8u);
  gray->end();
  light->end();
  dark->end();
  small->end();
}

}  // namespace
