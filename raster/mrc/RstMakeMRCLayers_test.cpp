/*
 * Gives Lab pages to the three layer makers and checks what comes back: which pages and parameters
 * are refused, which pixels enter a mask, and whether layers read in another order give the same
 * data. An Image becomes a source node in lab_source, a maker turns that into a list, Layers ends
 * the list's nodes, and mask_bits or read_image reads them back. The refusal tests hold the source
 * themselves, because a maker that fails leaves it with its caller; the other tests hand it over
 * and keep no pointer to it.
 */
#include "raster/mrc/RstMakeMRCLayers.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/segment/RstKORIB.h"
#include "raster/segment/testing/RstKORIBTesting.h"
#include "raster/segment/testing/RstLayerTesting.h"

namespace {

using rst_layer_testing::Image;
using rst_layer_testing::read_image;

using Maker = std::function<std::vector<RstRead*>(RstRead*)>;

struct NamedMaker {
  const char* text;
  Maker make;
  size_t layers;
};

// The three-layer maker is entered through create_white_bg, which forwards to create, so its
// refusals carry the text of create.
std::vector<NamedMaker> makers() {
  return {
      {"RstMakeMRC3Layers::create()",
       [](RstRead* p) { return RstMakeMRC3Layers::create_white_bg(p, 0); }, 3},
      {"RstMakeMRC2LayersFore::create()",
       [](RstRead* p) { return RstMakeMRC2LayersFore::create(p); }, 2},
      {"RstMakeMRC2LayersBack::create()",
       [](RstRead* p) { return RstMakeMRC2LayersBack::create(p); }, 2},
  };
}

// Ends every node of a layer list.
struct Layers {
  std::vector<RstRead*> nodes;
  explicit Layers(std::vector<RstRead*> n) : nodes(std::move(n)) {}
  ~Layers() {
    for (RstRead* node : nodes) RstEnd()(node);
  }
  // Not copyable: two holders of one list would end each node twice.
  Layers(const Layers&) = delete;
  Layers& operator=(const Layers&) = delete;
};

// A source node that delivers the rows of `image` as raw 8-bit lines of three samples. With a
// `log`, a test can see whether the node was deleted.
RstTestSource* lab_source(const Image& image, RstTestLog* log = nullptr,
                          const RstColorType* type = RstColorType::itu_lab()) {
  RstTestSource::Config config;
  config.header = RstHeader(image.width, image.height, 8, 3, RstEncodeType::kRaw, type);
  for (uint32_t y = 0; y < image.height; ++y) config.lines.push_back(image.row(y));
  config.log = log;
  return RstTestSource::create(std::move(config));
}

// The mask's bits, one byte (0 or 1) per pixel.
std::vector<uint8_t> mask_bits(RstRead* mask) {
  const RstHeader h(*mask);
  EXPECT_EQ(h.bits_per_sample, 1u);
  EXPECT_EQ(h.samples_per_pixel, 1u);
  EXPECT_EQ(h.color_type, RstColorType::gray_reverse());
  std::vector<uint8_t> bits, line(mask->line_bytes() + 8);
  // A read of zero ends the loop and any other result counts as one line. Only `width` bits are
  // taken from a line, highest bit first, so the padding stays out: at width 10, pixel 9 is bit 6
  // of the second byte (7 - 9 % 8).
  for (unsigned n; (n = mask->read(line.data())) != 0;) {
    for (uint32_t x = 0; x < h.width; ++x) bits.push_back((line[x / 8] >> (7 - x % 8)) & 1);
  }
  return bits;
}

TEST(RstMakeMRCLayersTest, PagesOtherThanEightBitITULabAreRefusedAndStayWithTheCaller) {
  struct PageCase {
    const char* name;
    RstHeader header;
    int code;
  };
  // The CIE Lab page differs from an accepted one in its colour type alone and the 16-bit page in
  // its depth alone, so each of these checks is tested by itself.
  const PageCase pages[] = {
      {"CIE Lab", RstHeader(8, 4, 8, 3, RstEncodeType::kRaw, RstColorType::lab()), -3},
      {"RGB", RstHeader(8, 4, 8, 3, RstEncodeType::kRaw, RstColorType::rgb()), -3},
      {"one sample", RstHeader(8, 4, 8, 1, RstEncodeType::kRaw, RstColorType::lstar()), -3},
      {"16 bits", RstHeader(8, 4, 16, 3, RstEncodeType::kRaw, RstColorType::itu_lab()), -3},
  };
  for (const NamedMaker& maker : makers()) {
    for (const PageCase& page : pages) {
      SCOPED_TRACE(std::string(maker.text) + " " + page.name);
      RstTestReportScope reports;
      RstTestLog log;
      // Declared after the log, so that it is destroyed first and the log still exists when the
      // source ends.
      std::unique_ptr<RstRead, RstEnd> source(RstTestSource::create(page.header, &log));
      EXPECT_TRUE(maker.make(source.get()).empty());
      EXPECT_TRUE(reports.has_error(page.code, maker.text));
      // Counted while the test still holds the source: a deletion logged by now would have come
      // from the maker.
      EXPECT_EQ(log.count("source", "deleted"), 0);
    }
    RstTestReportScope reports;
    EXPECT_TRUE(maker.make(nullptr).empty());
    EXPECT_TRUE(reports.has_error(-1, maker.text));
  }
}

TEST(RstMakeMRCLayersTest, ThreeLayersNeedTheirParameters) {
  const Image page = Image::random(24, 16, 3, 5);
  RstMRCParamWhiteBG bad_mode;
  // This mode is refused only when the background layer is built, after the segmentation mask and
  // both tees exist, so the failure has a half-built chain to take down.
  bad_mode.back_mode = 7;
  struct ParamCase {
    const RstMRCParam* param;
    const char* text;
  };
  // A background mode the background maker refuses fails the whole list.
  for (const ParamCase& c : {ParamCase{nullptr, "RstMakeMRC3Layers::create()"},
                             ParamCase{&bad_mode, "RstMakeBack::create()"}}) {
    SCOPED_TRACE(c.text);
    RstTestReportScope reports;
    RstTestLog log;
    std::unique_ptr<RstRead, RstEnd> source(lab_source(page, &log));
    EXPECT_TRUE(RstMakeMRC3Layers::create(source.get(), c.param).empty());
    // Both cases report -2; the text tells whether the list maker or the background maker refused.
    EXPECT_TRUE(reports.has_error(-2, c.text));
    EXPECT_EQ(log.count("source", "deleted"), 0);
  }
}

TEST(RstMakeMRCLayersTest, TheForegroundMaskHoldsLightnessUpTo180) {
  // Row 0: L from 176 to 185 with a, b varied; row 1 the same reversed.
  Image page = Image::blank(10, 2, 3);
  for (uint32_t x = 0; x < 10; ++x) {
    for (uint32_t y = 0; y < 2; ++y) {
      uint8_t* p = page.at(y == 0 ? x : 9 - x, y);
      p[0] = static_cast<uint8_t>(176 + x);
      // Wraps past 255 from x = 7 on (280 becomes 24). That does no harm: a and b only have to
      // vary, to show that the mask ignores them.
      p[1] = static_cast<uint8_t>(40 * x);
      p[2] = static_cast<uint8_t>(255 - 20 * x);
    }
  }
  // Ten pixels make each mask line run into a second byte. In row 0 the bits of x = 0 to 4 (L 176
  // to 180) are set, in the reversed row 1 those of x = 5 to 9.
  Layers layers(RstMakeMRC2LayersFore::create(lab_source(page)));
  ASSERT_EQ(layers.nodes.size(), 2u);
  const std::vector<uint8_t> bits = mask_bits(layers.nodes[0]);
  ASSERT_EQ(bits.size(), 20u);
  for (uint32_t y = 0; y < 2; ++y) {
    for (uint32_t x = 0; x < 10; ++x) {
      const uint8_t l = page.at(x, y)[0];
      EXPECT_EQ(bits[y * 10 + x], l <= 180 ? 1 : 0) << "L " << int(l);
    }
  }
  // The mask has been read to its end by now, so the colour layer is read without keeping step
  // with it.
  const Image fore = read_image(layers.nodes[1]);
  EXPECT_EQ(fore.width, 10u);
  EXPECT_EQ(fore.height, 2u);
  EXPECT_EQ(fore.samples, 3u);
}

TEST(RstMakeMRCLayersTest, TheBackgroundMaskHoldsDarkNearNeutralPixels) {
  struct Pixel {
    uint8_t l, a, b;
    bool in_mask;
  };
  // The values lie on both sides of the limits: L must be below 155, and the distance of (a, b)
  // from (128, 96) below 25. (143, 115) is 15 and 19 away, 225 + 361 = 586, under 625 and in the
  // mask; (143, 116) gives 225 + 400 = 625 and is out. In (100, 104, 72) each difference is only
  // 24, but the sum of squares is 1152, so the region is a circle and not a square.
  const Pixel pixels[] = {
      {100, 128, 96, true},   {100, 128, 121, false}, {155, 128, 96, false}, {154, 128, 96, true},
      {0, 152, 96, true},     {100, 153, 96, false},  {100, 143, 115, true}, {100, 143, 116, false},
      {255, 128, 128, false}, {20, 128, 128, false},  {20, 128, 120, true},  {100, 104, 72, false},
  };
  const uint32_t n = sizeof pixels / sizeof pixels[0];
  Image page = Image::blank(n, 1, 3);
  for (uint32_t x = 0; x < n; ++x) {
    page.at(x, 0)[0] = pixels[x].l;
    page.at(x, 0)[1] = pixels[x].a;
    page.at(x, 0)[2] = pixels[x].b;
  }
  Layers layers(RstMakeMRC2LayersBack::create(lab_source(page)));
  ASSERT_EQ(layers.nodes.size(), 2u);
  const std::vector<uint8_t> bits = mask_bits(layers.nodes[0]);
  ASSERT_EQ(bits.size(), n);
  for (uint32_t x = 0; x < n; ++x) {
    EXPECT_EQ(bits[x], pixels[x].in_mask ? 1 : 0)
        << int(pixels[x].l) << " " << int(pixels[x].a) << " " << int(pixels[x].b);
  }
  const Image back = read_image(layers.nodes[1]);
  EXPECT_EQ(back.width, n);
  EXPECT_EQ(back.height, 1u);
}

// The mask the page segmentation gives for a strip height.
std::vector<uint8_t> korib_mask(const Image& page, uint32_t strip_height) {
  // Runs the segmentation alone, with the same last argument as the maker, to give a mask that
  // owes nothing to the tees. If no node is made the result is empty and the caller's comparison
  // fails.
  RstMRCParamWhiteBG param;
  param.strip_height = strip_height;
  std::unique_ptr<RstRead, RstEnd> mask(RstKORIB::create(lab_source(page), &param, false));
  EXPECT_NE(mask, nullptr);
  return mask ? mask_bits(mask.get()) : std::vector<uint8_t>{};
}

TEST(RstMakeMRCLayersTest, StripHeightZeroSegmentsThePageAsOneStrip) {
  const rst_korib_testing::SyntheticPage page = rst_korib_testing::synthetic_page(420, 700, 11);
  Layers layers(RstMakeMRC3Layers::create_white_bg(lab_source(page.lab), 0));
  ASSERT_EQ(layers.nodes.size(), 3u);
  const std::vector<uint8_t> whole = mask_bits(layers.nodes[0]);
  // A strip as high as the page is the explicit form of height 0, so both masks must agree bit for
  // bit.
  EXPECT_EQ(whole, korib_mask(page.lab, page.lab.height));
  uint64_t set = 0;
  for (uint8_t b : whole) set += b;
  // Equal masks could both be empty; this lower bound demands that a good part of the dark text
  // was found.
  EXPECT_GT(set, page.dark_on_white.count() / 2);
}

TEST(RstMakeMRCLayersTest, ThreeLayersAreReadIndependently) {
  const rst_korib_testing::SyntheticPage page = rst_korib_testing::synthetic_page(360, 500, 3);
  // In list order, and foreground, background, mask.
  Layers in_order(RstMakeMRC3Layers::create_white_bg(lab_source(page.lab), 128));
  // The page has 500 lines and a strip 128, so the segmentation works on more than one strip.
  ASSERT_EQ(in_order.nodes.size(), 3u);
  const std::vector<uint8_t> mask = mask_bits(in_order.nodes[0]);
  const Image back = read_image(in_order.nodes[1]);
  const Image fore = read_image(in_order.nodes[2]);
  Layers reversed(RstMakeMRC3Layers::create_white_bg(lab_source(page.lab), 128));
  ASSERT_EQ(reversed.nodes.size(), 3u);
  // A second list from the same page is read backwards. Had a layer depended on the mask being
  // read before it, its bytes would differ from those of the first list.
  EXPECT_EQ(read_image(reversed.nodes[2]).bytes, fore.bytes);
  EXPECT_EQ(read_image(reversed.nodes[1]).bytes, back.bytes);
  EXPECT_EQ(mask_bits(reversed.nodes[0]), mask);
  EXPECT_EQ(back.width, 360u);
  EXPECT_EQ(back.height, 500u);
  EXPECT_EQ(fore.height, 500u);
  // The background shows no text: where the mask is set it differs from the
  // page.
  uint64_t under_mask = 0, changed = 0;
  for (uint32_t y = 0; y < 500; ++y) {
    for (uint32_t x = 0; x < 360; ++x) {
      if (!mask[y * 360 + x]) continue;
      ++under_mask;
      // Compares the first sample, L, only. The share asked for below is half, not all, since a
      // filled-in value may happen to equal the page's.
      changed += back.at(x, y)[0] != page.lab.at(x, y)[0];
    }
  }
  EXPECT_GT(under_mask, 0u);
  EXPECT_GT(changed, under_mask / 2);
}

}  // namespace
