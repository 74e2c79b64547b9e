/*
 * Checks canvases mainly by painting them and comparing the result, pixel by pixel, with a picture
 * worked out by hand. Test sources feed the objects, the canvas goes into a painting node that
 * takes it over, and the node is read back as a picture. A log of deleted sources shows how long
 * shared pixel data lives, and a report scope collects errors that would otherwise be thrown.
 * Further cases cover incomplete colours, refused masks, empty links and the object maker node.
 */
#include "raster/mrc/RstMRCCanvas.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "raster/core/RstHeader.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/geometry/RstScale.h"
#include "raster/mrc/RstComposeMRCCanvas.h"
#include "raster/mrc/RstObjectMaker.h"
#include "raster/mrc/testing/RstMRCTestPicture.h"

namespace {

using Color = RstMRCCanvas::ConstantColor;
using CanvasPtr = std::unique_ptr<RstMRCCanvas, RstCanvasDelete>;

constexpr const char* kColorText = "RstMRCCanvas::ConstantColor::ConstantColor()";

// Turns a picture into a source node, as RGB when it has three samples and as grey otherwise. The
// log, when given, records the node under its name, which lets a test see when it is deleted.
RstRead* gray_source(const RstTestPicture& p, RstTestLog* log = nullptr,
                     const std::string& name = "source") {
  RstTestSource::Config c;
  c.header = RstHeader(p.width, p.height, 8, p.samples, 0,
                       p.samples == 3 ? RstColorType::rgb() : RstColorType::gray());
  // Cuts the flat sample array into rows. With width 6 and one sample, row 2 is the range from 12
  // up to but not including 18.
  for (uint32_t y = 0; y < p.height; ++y) {
    c.lines.emplace_back(p.v.begin() + y * p.width * p.samples,
                         p.v.begin() + (y + 1) * p.width * p.samples);
  }
  c.log = log;
  c.name = name;
  return RstTestSource::create(c);
}

// Paints at the canvas size with nearest-neighbour scaling; the node takes
// the canvas.
std::optional<RstTestPicture> paint(RstMRCCanvas* canvas, uint32_t width, uint32_t height) {
  // Nearest neighbour repeats or drops pixels without blending, so the expected values stay exact.
  // The scaler is declared before the page and therefore outlives it.
  RstScale::NearestNeighbor nn;
  std::unique_ptr<RstRead, RstEnd> page(RstComposeMRCCanvas::create(canvas, width, height, nn));
  if (!page) return std::nullopt;
  return RstTestPicture::from_node(page.get());
}

TEST(RstMRCCanvasColor, ReportsAnIncompleteValueButKeepsIt) {
  struct Case {
    const char* name;
    std::vector<uint8_t> components;
    const RstColorType* type;
    int32_t bits;
    bool reported;
  };
  // The first four rows meet the rule and the last three each break one part of it: too few
  // components, no type, no depth.
  const Case cases[] = {
      {"grey with one component", {7}, RstColorType::gray(), 8, false},
      {"grey with two components (extra ignored)", {7, 9}, RstColorType::gray(), 8, false},
      {"RGB with three", {1, 2, 3}, RstColorType::rgb(), 8, false},
      {"one-bit grey", {1}, RstColorType::gray(), 1, false},
      {"RGB with one component", {1}, RstColorType::rgb(), 8, true},
      {"no colour type", {1}, nullptr, 8, true},
      {"zero bits", {1}, RstColorType::gray(), 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // With the scope in place the report is recorded and the constructor runs to its end, so the
    // stored values can be compared even for the bad rows.
    RstTestReportScope scope;
    const Color color(c.components, c.type, c.bits);
    EXPECT_EQ(scope.has_error(RST_STATUS_BAD_ARGUMENT, kColorText), c.reported);
    EXPECT_EQ(color.components(), c.components);
    EXPECT_EQ(color.color_type(), c.type);
    EXPECT_EQ(color.bits_per_sample(), c.bits);
  }
}

TEST(RstMRCCanvasColor, DefaultObserverRaisesTheReport) {
  try {
    // No report scope is active here, so the same incomplete RGB value makes the constructor throw
    // instead of finishing.
    Color color({1}, RstColorType::rgb(), 8);
    FAIL() << "no status raised";
  } catch (const RstStatus& s) {
    EXPECT_EQ(s.code(), RST_STATUS_BAD_ARGUMENT);
  }
}

TEST(RstMRCCanvas, EmptyCanvasPaintsItsBackgroundInItsDepthAndColourType) {
  struct Case {
    const char* name;
    Color background;
    uint32_t bits;
    std::vector<uint8_t> pixel;  // as the plain painter holds it (one bit: 1 = black)
  };
  // The one-bit rows show both polarities: white is 1 in grey and 0 in grey-reverse, yet both read
  // back as 0 because the picture holds black as 1.
  const Case cases[] = {
      {"8-bit grey", Color({200}, RstColorType::gray(), 8), 8, {200}},
      {"8-bit RGB", Color({10, 20, 30}, RstColorType::rgb(), 8), 8, {10, 20, 30}},
      {"one-bit grey, white", Color({1}, RstColorType::gray(), 1), 1, {0}},
      {"one-bit grey-reverse, white", Color({0}, RstColorType::gray_reverse(), 1), 1, {0}},
      {"one-bit grey-reverse, black", Color({1}, RstColorType::gray_reverse(), 1), 1, {1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstMRCCanvas* canvas = RstMRCCanvas::create(40, 30, c.background);
    ASSERT_NE(canvas, nullptr);
    RstScale::NearestNeighbor nn;
    // The canvas is 40 x 30 but the page is asked for at 13 x 5, so the header checks prove that
    // the size comes from the request and not from the canvas.
    std::unique_ptr<RstRead, RstEnd> page(RstComposeMRCCanvas::create(canvas, 13, 5, nn));
    ASSERT_NE(page, nullptr);
    const RstHeader h(*page);
    EXPECT_EQ(h.width, 13u);
    EXPECT_EQ(h.height, 5u);
    EXPECT_EQ(h.bits_per_sample, c.bits);
    EXPECT_EQ(h.samples_per_pixel, c.pixel.size());
    EXPECT_EQ(h.color_type, c.background.color_type());
    const auto got = RstTestPicture::from_node(page.get());
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, RstTestPicture::filled(13, 5, c.pixel));
  }
}

TEST(RstMRCCanvas, ZeroSizedCanvasPaintsThePlainBackgroundAtTheRequestedSize) {
  // Zero width, zero height and both at once. The black object must leave no trace: all 6 x 3
  // pixels stay 255.
  for (auto [w, h] : {std::pair{0u, 10u}, std::pair{10u, 0u}, std::pair{0u, 0u}}) {
    SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
    RstMRCCanvas* canvas = RstMRCCanvas::create(w, h, Color({255}, RstColorType::gray(), 8));
    ASSERT_TRUE(canvas->append(std::make_unique<RstMRCCanvas::UnmaskedImage>(
        gray_source(RstTestPicture::filled(4, 4, {0})), RstMRCRect{0, 3, 0, 3})));
    const auto got = paint(canvas, 6, 3);
    ASSERT_TRUE(got);
    EXPECT_EQ(*got, RstTestPicture::filled(6, 3, {255}));
  }
}

TEST(RstMRCCanvas, OnePixelRectangleCoversOnePixel) {
  // Edges are inclusive, so a rectangle from 3 to 3 is 3 - 3 + 1 = 1 pixel wide; only the pixel at
  // column 3, row 2 may change.
  RstMRCCanvas* canvas = RstMRCCanvas::create(5, 4, Color({255}, RstColorType::gray(), 8));
  ASSERT_TRUE(canvas->append(std::make_unique<RstMRCCanvas::UnmaskedImage>(
      gray_source(RstTestPicture::filled(1, 1, {9})), RstMRCRect{3, 3, 2, 2})));
  const auto got = paint(canvas, 5, 4);
  ASSERT_TRUE(got);
  RstTestPicture want = RstTestPicture::filled(5, 4, {255});
  want.at(3, 2) = 9;
  EXPECT_EQ(*got, want);
}

// A canvas of two images, one partly over the other, and a masked colour.
CanvasPtr sample_canvas(RstTestLog* log) {
  // Each object has the size of its rectangle, so painting at 12 x 8 needs no scaling: columns 1
  // to 6 and rows 1 to 4 hold the 6 x 4 picture exactly.
  CanvasPtr canvas(RstMRCCanvas::create(12, 8, Color({255}, RstColorType::gray(), 8)));
  const auto a = RstTestPicture::made(
      6, 4, 1, [](uint32_t x, uint32_t y, uint32_t) { return 10 * x + 40 * y; });
  const auto b = RstTestPicture::made(
      5, 5, 1, [](uint32_t x, uint32_t y, uint32_t) { return 250 - 7 * x - 3 * y; });
  RstTestSource::Config mask;
  // The bits are 1010 over 0101. Placed at columns 8 to 11, the first row paints columns 8 and 10
  // of canvas row 6, the second columns 9 and 11 of row 7.
  mask.header = RstHeader(4, 2, 1, 1, 0, RstColorType::gray_reverse());
  mask.lines = {{0xA0}, {0x50}};
  mask.log = log;
  mask.name = "mask";
  canvas->append(std::make_unique<RstMRCCanvas::UnmaskedImage>(gray_source(a, log, "a"),
                                                               RstMRCRect{1, 6, 1, 4}));
  canvas->append(std::make_unique<RstMRCCanvas::UnmaskedImage>(gray_source(b, log, "b"),
                                                               RstMRCRect{4, 8, 2, 6}));
  canvas->append(std::unique_ptr<RstMRCCanvas::MRCObject>(RstMRCCanvas::MaskedColor::create(
      Color({77}, RstColorType::gray(), 8), RstTestSource::create(mask), RstMRCRect{8, 11, 6, 7})));
  return canvas;
}

// Three canvases share the same three sources and are painted one after another, each being
// destroyed with its page, so the sources must survive until the third is gone.
TEST(RstMRCCanvas, CloneAndOriginalPaintAlikeAndTheCloneOutlivesTheOriginal) {
  RstTestLog log;
  CanvasPtr original = sample_canvas(&log);
  ASSERT_EQ(original->objects().size(), 3u);
  CanvasPtr copy(original->clone());
  ASSERT_NE(copy, nullptr);
  CanvasPtr second(original->clone());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(copy->width(), 12u);
  EXPECT_EQ(copy->objects().size(), 3u);

  // Releasing hands the canvas to the painting node, which has ended by the time paint() returns;
  // the original no longer exists when the copy is painted.
  const auto from_original = paint(original.release(), 12, 8);
  ASSERT_TRUE(from_original);
  const auto from_copy = paint(copy.release(), 12, 8);
  ASSERT_TRUE(from_copy);
  EXPECT_EQ(*from_original, *from_copy);
  EXPECT_EQ(from_original->at(1, 1), 0);
  // The second image also covers this pixel, with 250 - 28 - 12 = 210; reading 77 proves that
  // later objects paint over earlier ones. Its right neighbour has a clear mask bit and lies
  // outside both images, so it keeps the background.
  EXPECT_EQ(from_original->at(8, 6), 77);
  EXPECT_EQ(from_original->at(9, 6), 255);
  // The sources live while a clone reaches them.
  EXPECT_TRUE(log.deleted().empty());
  const auto from_second = paint(second.release(), 12, 8);
  ASSERT_TRUE(from_second);
  EXPECT_EQ(*from_second, *from_original);
  // The last canvas gone, the sources go with it.
  EXPECT_EQ(log.deleted().size(), 3u);
}

TEST(RstMRCCanvas, MaskedObjectsRefuseAnEightBitMask) {
  RstTestLog log;
  RstTestReportScope scope;
  RstTestSource* image =
      RstTestSource::create(RstHeader(4, 4, 8, 1, 0, RstColorType::gray()), &log, "image");
  RstTestSource* mask =
      RstTestSource::create(RstHeader(4, 4, 8, 1, 0, RstColorType::gray()), &log, "mask");
  EXPECT_EQ(RstMRCCanvas::MaskedImage::create(image, mask, RstMRCRect{0, 3, 0, 3}), nullptr);
  EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_LINK, "RstMRCCanvas::MaskedImage::create()"));
  // The mask just refused is passed again, which works only because the first refusal left it with
  // the caller.
  EXPECT_EQ(RstMRCCanvas::MaskedColor::create(Color({0}, RstColorType::gray(), 8), mask,
                                              RstMRCRect{0, 3, 0, 3}),
            nullptr);
  EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_LINK, "RstMRCCanvas::MaskedColor::create()"));
  // Both nodes are still the caller's, unlinked and alive.
  EXPECT_TRUE(log.deleted().empty());
  // No outputs means that no tee was attached. The test must then end both nodes itself, and the
  // log counts exactly those two deletions.
  EXPECT_TRUE(image->outputs().empty());
  EXPECT_TRUE(mask->outputs().empty());
  image->end();
  mask->end();
  EXPECT_EQ(log.deleted().size(), 2u);
}

TEST(RstMRCCanvas, NullSourceLeavesAnEmptyLink) {
  RstTestReportScope scope;
  RstMRCCanvas::UnmaskedImage object(nullptr, RstMRCRect{});
  EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_ARGUMENT, "RstMRCCanvas::RstLink::RstLink()"));
  EXPECT_EQ(object.image_reader(), nullptr);
  // Copying an empty link is not a failure: the clone exists and its link is empty too, so it
  // hands out null readers like the original.
  std::unique_ptr<RstMRCCanvas::MRCObject> copy = object.clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(static_cast<RstMRCCanvas::UnmaskedImage&>(*copy).image_reader(), nullptr);
}

// A minimal maker whose product is a canvas; the caller owns what make() returns.
class CanvasMaker : public RstObjectMaker<RstMRCCanvas*> {
 public:
  static CanvasMaker* create() { return new CanvasMaker; }
  RstMRCCanvas* make() override {
    return RstMRCCanvas::create(2, 2, Color({255}, RstColorType::gray(), 8));
  }
};

TEST(RstObjectMaker, HasNoRasterHeaderAndMakesItsObject) {
  std::unique_ptr<CanvasMaker, RstEnd> maker(CanvasMaker::create());
  ASSERT_TRUE(maker->initiate_once());
  // Set up only after initiation, so the error looked for below comes from the header() call. The
  // header's width staying 0 shows that no raster size was filled in.
  RstTestReportScope scope;
  RstHeader h;
  maker->header(h);
  EXPECT_TRUE(scope.has_error(0, "RstObjectMaker<T>::header()"));
  EXPECT_EQ(h.width, 0u);
  CanvasPtr canvas(maker->make());
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->width(), 2u);
}

}  // namespace
