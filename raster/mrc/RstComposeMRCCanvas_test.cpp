/*
 * Builds small pages in memory, paints them through RstComposeMRCCanvas::create() and compares the
 * pixels with pictures worked out another way. PageBuilder writes each object twice, as a record
 * with data for the code under test and as a plain paste into the expected picture; canvas() then
 * turns the records into a canvas, and paint() turns that into pixels. A canvas passes to the node
 * when create() succeeds and stays with the caller when it refuses, so the refusal tests hold
 * theirs in a CanvasPtr. Some tests run Netpbm, libtiff or cjpeg programs through the shell and
 * fail where these are not installed.
 */
#include "raster/mrc/RstComposeMRCCanvas.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <future>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstReadIMTToMRCCanvas.h"
#include "raster/mrc/testing/RstIMTTestFile.h"
#include "raster/mrc/testing/RstMRCTestPicture.h"
#include "raster/readers/RstReadJPEG.h"
#include "raster/readers/testing/RstBilevelTestFiles.h"

namespace {

using Color = RstMRCCanvas::ConstantColor;
using CanvasPtr = std::unique_ptr<RstMRCCanvas, RstCanvasDelete>;
using Node = std::unique_ptr<RstRead, RstEnd>;
using Pic = RstTestPicture;
using Bytes = std::vector<uint8_t>;

// The place that refusals are looked up under in has_error(). It has to change together with the
// text create() reports.
constexpr const char* kCreate = "RstComposeMRCCanvas::create()";

// An object file, its data block and the page a plain painter makes of them.
class PageBuilder {
 public:
  // A page of 8-bit white grey, or of one-bit white.
  PageBuilder(uint32_t width, uint32_t height, uint32_t samples = 1, bool one_bit = false)
      : want_(Pic::filled(width, height, std::vector<uint8_t>(samples, one_bit ? 0 : 255))),
        one_bit_(one_bit) {
    // The records are laid over a page of the same size as want_, so a position means the same in
    // the file and in the expected picture.
    file_.width = width;
    file_.height = height;
  }

  // Raw 8-bit grey (16) or RGB (32) rows, `stride` bytes apart.
  PageBuilder& image(const Pic& p, uint32_t left, uint32_t top, uint32_t stride = 0) {
    // The stride goes in twice, as the spacing of the bytes and as word 7 of the record, and the
    // two must agree. A 5-pixel grey row with stride 9 carries 4 spare bytes, which must not show
    // up on the page.
    RstTestIMTRecord r = record(1, p.samples == 3 ? 32 : 16, 1, p, p.bytes(stride), left, top);
    r.word[7] = stride;
    file_.records.push_back(r);
    want_.paste(p, left, top);
    return *this;
  }
  // A one-bit mask (type 2, GrayReverse) and the grey image it shows.
  PageBuilder& masked_image(const Pic& mask, const Pic& p, uint32_t left, uint32_t top) {
    // The mask record comes first and alone carries the position; the image record after it sits
    // at 0, 0. The expected picture therefore pastes the image at the mask's left and top.
    file_.records.push_back(record(2, 1, 1, mask, mask.packed_bits(), left, top));
    file_.records.push_back(record(1, 16, 1, p, p.bytes(), 0, 0));
    want_.paste(p, left, top, &mask);
    return *this;
  }
  // A colour through a one-bit mask (type 3), raw or as `code`, with the
  // mask polarity word `polarity` (1: the colour paints where bits are 0).
  PageBuilder& color_mask(const Pic& mask, std::vector<uint8_t> color, uint32_t left, uint32_t top,
                          uint32_t polarity = 0, const Bytes* code = nullptr) {
    // The colour's length picks the record's colour word: three values give 32, one gives 16. When
    // `code` is given it replaces the raw bits in the data block, but the expected picture is
    // still made from `mask`, so the code must decode to exactly that mask.
    RstTestIMTRecord r = record(3, color.size() == 3 ? 32 : 16, code ? 17 : 1, mask,
                                code ? *code : mask.packed_bits(), left, top);
    r.word[10] = polarity;
    set_color(r, color);
    file_.records.push_back(r);
    // Polarity 1 alone inverts the mask. Any other word, such as the 2 used in one raw case,
    // leaves it as it is.
    const Pic painted = polarity == 1 ? complement(mask) : mask;
    want_.paste(Pic::filled(mask.width, mask.height, want_color(color)), left, top, &painted);
    return *this;
  }
  // A colour rectangle (type 4), no data; its record may declare any data
  // size, which does not change what it paints.
  PageBuilder& color_rect(uint32_t width, uint32_t height, std::vector<uint8_t> color,
                          uint32_t left, uint32_t top, uint32_t declared_width = 0,
                          uint32_t declared_height = 0) {
    // The real size goes into the record through `area`, and the expected paste uses it too. A
    // declared size of 0 means no override; any other value replaces word 5 or 6 and leaves the
    // expected picture alone.
    const Pic area = Pic::filled(width, height, color);
    RstTestIMTRecord r = record(4, color.size() == 3 ? 32 : 16, 1, area, {}, left, top);
    if (declared_width) r.word[5] = declared_width;
    if (declared_height) r.word[6] = declared_height;
    set_color(r, color);
    file_.records.push_back(r);
    want_.paste(Pic::filled(width, height, want_color(color)), left, top);
    return *this;
  }
  // A one-bit image (type 7, GrayReverse: 1 = black), raw or as `code`.
  PageBuilder& one_bit(const Pic& p, uint32_t left, uint32_t top, const Bytes* code = nullptr) {
    file_.records.push_back(
        record(7, 1, code ? 17 : 1, p, code ? *code : p.packed_bits(), left, top));
    want_.paste(p, left, top);
    return *this;
  }
  // A JPEG object (type 1, compression 32) and the picture it should paint as.
  PageBuilder& jpeg(const Bytes& code, const Pic& decoded, uint32_t color, uint32_t left,
                    uint32_t top) {
    // The record takes its width and height from `decoded`, not from the code. A test can pass a
    // picture of another size here to make a record that disagrees with its stream.
    file_.records.push_back(record(1, color, 32, decoded, code, left, top));
    want_.paste(decoded, left, top);
    return *this;
  }

  // The canvas of the file over the data block; the builder keeps both.
  RstMRCCanvas* canvas() {
    // Call this after the last object: the records are serialised here, so one added later would
    // be missing from the canvas. The storages are built on the buffers of bytes_ and data_, so
    // the builder should outlive the canvas and whatever is painted from it.
    bytes_ = file_.bytes();
    data_.push_back(0);  // a data block of colours only is not empty
    header_storage_ = std::make_shared<ByteArrayInputStorage>(bytes_.data(), bytes_.size());
    data_storage_ = std::make_shared<ByteArrayInputStorage>(data_.data(), data_.size());
    return RstReadIMTToMRCCanvas::create(header_storage_.get(), data_storage_.get());
  }
  const Pic& want() const { return want_; }

 private:
  RstTestIMTRecord record(uint32_t type, uint32_t color, uint32_t compression, const Pic& p,
                          const Bytes& data, uint32_t left, uint32_t top) {
    // The offset is taken before the data is appended, so it points at the record's own first
    // byte. For a 5 x 3 mask followed by its grey image, the mask's three packed bytes start at 0
    // and the image starts at 3. An object without data gets the current end and size 0.
    const uint32_t offset = static_cast<uint32_t>(data_.size());
    data_.insert(data_.end(), data.begin(), data.end());
    return RstTestIMTRecord::make(type, color, compression, p.width, p.height, offset,
                                  static_cast<uint32_t>(data.size()), left, top, p.width, p.height);
  }
  static Pic complement(const Pic& mask) {
    Pic p = mask;
    for (uint8_t& v : p.v) v = v ? 0 : 1;
    return p;
  }
  static void set_color(RstTestIMTRecord& r, const std::vector<uint8_t>& c) {
    // Channels the colour lacks are stored as 0, so the grey {40} becomes 40, 0, 0.
    r.set_color(c[0], c.size() > 1 ? c[1] : 0, c.size() > 2 ? c[2] : 0);
  }
  // A grey colour on an RGB page is grey in every channel; on a one-bit page
  // black or white.
  std::vector<uint8_t> want_color(std::vector<uint8_t> c) const {
    // Turns a stored colour into the samples of the expected picture. On an RGB page {40} becomes
    // {40, 40, 40}. On a one-bit page, where 1 is black, 0 becomes 1 and 200 becomes 0, with the
    // split at 128.
    if (want_.samples == 3 && c.size() == 1) return {c[0], c[0], c[0]};
    if (one_bit_) return {static_cast<uint8_t>(c[0] < 128 ? 1 : 0)};
    return c;
  }

  RstTestIMTFile file_;
  Bytes data_;
  Bytes bytes_;
  // The expected page, kept up to date by each builder call in paint order, so later objects cover
  // earlier ones. On a one-bit page it holds 1 for black and 0 for white, the reverse of the 8-bit
  // sense.
  Pic want_;
  bool one_bit_;
  std::shared_ptr<ByteArrayInputStorage> header_storage_;
  std::shared_ptr<ByteArrayInputStorage> data_storage_;
};

// The modulus 251 keeps values within 0 to 250, so no pattern pixel equals the white 255 of the
// page and a missing or shifted object shows. With seed 1 the first row starts 53, 90, 127.
// Different seeds keep two objects on one page apart.
Pic grey_pattern(uint32_t w, uint32_t h, uint32_t seed) {
  return Pic::made(w, h, 1, [&](uint32_t x, uint32_t y, uint32_t) {
    return (x * 37 + y * 91 + seed * 53) % 251;
  });
}
// The three channels of a pixel differ, so swapped channels show up: the pixel at 0, 0 is 0, 101,
// 202.
Pic rgb_pattern(uint32_t w, uint32_t h) {
  return Pic::made(w, h, 3, [](uint32_t x, uint32_t y, uint32_t c) {
    return (x * 29 + y * 67 + c * 101) % 256;
  });
}
// Sets two of any five neighbouring pixels in a row, since steps of 7 run through all remainders
// of 5. Seed 1 starts its first row 1, 0, 1, 0, 0. Both set and clear bits thus occur in each row
// of the masks used here, and a wrong polarity cannot pass.
Pic bit_pattern(uint32_t w, uint32_t h, uint32_t seed) {
  return Pic::made(w, h, 1, [&](uint32_t x, uint32_t y, uint32_t) {
    return ((x * 7 + y * 13 + seed) % 5) < 2 ? 1 : 0;
  });
}

// Takes over the canvas once create() succeeds, so a caller must not delete it afterwards. The
// result is empty when create() refuses or the node's lines cannot be read. The scaling object is
// declared before the node so that it is destroyed after it.
std::optional<Pic> paint(RstMRCCanvas* canvas, uint32_t width, uint32_t height) {
  RstScale::NearestNeighbor nn;
  Node page(RstComposeMRCCanvas::create(canvas, width, height, nn));
  if (!page) return std::nullopt;
  return Pic::from_node(page.get());
}

struct RawCase {
  const char* name;
  // The builder calls return a reference, so this is a copy of the chained temporary. That works
  // because canvas() has not run yet and no storage points into the buffers.
  PageBuilder page;
  // A later 8-bit colour widens a one-bit page to grey (black 0, white 255).
  bool widened = false;
};

std::vector<RawCase> raw_cases() {
  std::vector<RawCase> c;
  c.push_back({"grey image", PageBuilder(16, 8).image(grey_pattern(5, 3, 1), 2, 1)});
  // The image is 5 wide at column 11 and so ends on the page's last column, 15. A painter that
  // took the 9-byte stride for the width would run over the edge.
  c.push_back(
      {"grey image with a row stride", PageBuilder(16, 8).image(grey_pattern(5, 3, 2), 11, 4, 9)});
  c.push_back({"masked image",
               PageBuilder(16, 8).masked_image(bit_pattern(5, 3, 1), grey_pattern(5, 3, 3), 3, 2)});
  c.push_back(
      {"colour through a mask", PageBuilder(16, 8).color_mask(bit_pattern(6, 4, 2), {40}, 9, 3)});
  // Rows of 11 bits are packed into two bytes and leave 5 padding bits. Inverting the mask must
  // not turn those into paint, which would show in columns 14 and 15 to the right of the object.
  c.push_back({"colour where a mask's bits are 0",
               PageBuilder(16, 8).color_mask(bit_pattern(11, 4, 2), {40}, 3, 3, 1)});
  c.push_back({"a polarity word other than 1 keeps the mask",
               PageBuilder(16, 8).color_mask(bit_pattern(6, 4, 2), {40}, 9, 3, 2)});
  // The colour is an 8-bit grey even though it is black, so the page is widened and the result is
  // compared as grey, black 0 and white 255.
  c.push_back({"one-bit page, black where a mask's bits are 0",
               PageBuilder(24, 9, 1, true)
                   .one_bit(bit_pattern(9, 4, 1), 0, 0)
                   .color_mask(bit_pattern(13, 5, 3), {0}, 7, 3, 1),
               true});
  c.push_back({"colour rectangle", PageBuilder(16, 8).color_rect(4, 2, {90}, 1, 5)});
  // The first rectangle declares the largest 32-bit size and the second a size smaller than
  // itself. Neither has data, and both must cover the area given by their painted width and
  // height.
  c.push_back({"colour rectangles declaring other data sizes",
               PageBuilder(16, 8)
                   .color_rect(4, 2, {90}, 1, 5, 0xFFFFFFFF, 0xFFFFFFFF)
                   .color_rect(6, 3, {20}, 8, 1, 2, 1)});
  c.push_back({"one-bit image", PageBuilder(16, 8, 1, true).one_bit(bit_pattern(7, 3, 3), 3, 2)});
  // Column 8 starts a byte and column 13 falls inside one, so aligned and shifted copying are both
  // used. The first two images share column 8 in rows 1 to 3, where the later one must win with
  // its white pixels as well as its black.
  c.push_back(
      {"one-bit images at byte and odd offsets", PageBuilder(24, 9, 1, true)
                                                     .one_bit(bit_pattern(9, 4, 1), 0, 0)
                                                     .one_bit(bit_pattern(10, 3, 2), 8, 1)
                                                     .one_bit(bit_pattern(11, 5, 4), 13, 4)});
  // The image, the masked image and the masked colour overlap in turn, so painting them in another
  // order would change the result.
  c.push_back({"every grey kind, overlapping",
               PageBuilder(20, 10)
                   .image(grey_pattern(8, 6, 4), 1, 1)
                   .masked_image(bit_pattern(7, 5, 3), grey_pattern(7, 5, 5), 5, 3)
                   .color_mask(bit_pattern(9, 4, 4), {40}, 9, 5)
                   .color_rect(3, 3, {0}, 16, 0)});
  c.push_back(
      {"RGB image, then colours", PageBuilder(16, 8, 3)
                                      .image(rgb_pattern(6, 4), 1, 1)
                                      .color_rect(3, 2, {10, 20, 30}, 5, 3)
                                      .color_mask(bit_pattern(5, 3, 1), {200, 100, 50}, 10, 4)});
  c.push_back(
      {"one-bit page, then a black rectangle",
       PageBuilder(16, 8, 1, true).one_bit(bit_pattern(8, 4, 2), 2, 2).color_rect(5, 3, {0}, 9, 1),
       true});
  return c;
}

TEST(RstComposeMRCCanvas, RawObjectsPaintLikeAPlainPainter) {
  for (RawCase& c : raw_cases()) {
    SCOPED_TRACE(c.name);
    RstTestReportScope scope;
    RstMRCCanvas* canvas = c.page.canvas();
    // Anything reported while the canvas is read fails the case, even when a canvas came back. The
    // raw files are meant to be read without a single message.
    for (const auto& m : scope.messages()) ADD_FAILURE() << m.code << " " << m.text;
    ASSERT_NE(canvas, nullptr);
    const auto got = paint(canvas, c.page.want().width, c.page.want().height);
    ASSERT_TRUE(got);
    Pic want = c.page.want();
    // The builder kept this page as bits with 1 for black, while the painted page is 8-bit grey.
    // Each 1 becomes 0 and each 0 becomes 255 before the two are compared.
    if (c.widened) {
      for (uint8_t& v : want.v) v = v ? 0 : 255;
    }
    EXPECT_EQ(*got, want);
  }
}

// A PGM of a one-sample picture; a one-bit mask as alpha (255 where set).
RstTestPnm pgm_of(const Pic& p, bool alpha = false) {
  std::vector<RstTestPnm::Row> rows;
  for (uint32_t y = 0; y < p.height; ++y) {
    RstTestPnm::Row row;
    for (uint32_t x = 0; x < p.width; ++x) {
      row.push_back(alpha ? (p.at(x, y) ? 255 : 0) : p.at(x, y));
    }
    rows.push_back(row);
  }
  return RstTestPnm::pgm(p.width, rows);
}

// The expected picture comes from Netpbm rather than from page.want(), so a mistake shared by the
// builder and the painter would still be found. The offsets in the shell command repeat those
// given to the builder and must be changed together with them.
TEST(RstComposeMRCCanvas, GreyPageMatchesNetpbmPasteAndAlphaComposition) {
  RstTestTempDir dir;
  const Pic image = grey_pattern(8, 6, 4), masked = grey_pattern(7, 5, 5);
  const Pic mask = bit_pattern(7, 5, 3), color_mask = bit_pattern(9, 4, 4);
  PageBuilder page(20, 10);
  page.image(image, 1, 1).masked_image(mask, masked, 5, 3).color_mask(color_mask, {40}, 9, 5);
  RstMRCCanvas* canvas = page.canvas();
  ASSERT_NE(canvas, nullptr);
  const auto got = paint(canvas, 20, 10);
  ASSERT_TRUE(got);

  // The masks are saved as alpha, 255 where a bit is set, so pamcomp treats those pixels as opaque
  // and the rest as fully transparent. The colour becomes a flat 9 x 4 picture, the size of its
  // mask.
  const std::pair<const char*, RstTestPnm> files[] = {
      {"image.pgm", pgm_of(image)},
      {"masked.pgm", pgm_of(masked)},
      {"mask.pgm", pgm_of(mask, true)},
      {"colour.pgm", pgm_of(Pic::filled(9, 4, {40}))},
      {"colour_mask.pgm", pgm_of(color_mask, true)}};
  for (const auto& [name, pnm] : files) ASSERT_TRUE(pnm.save(dir.path(name)));
  // Holds an opening quote that each use closes after the file name, which keeps paths with spaces
  // in one piece.
  const std::string d = "'" + dir.path() + "/";
  // Each step reads the page the step before wrote, from the white p0 to the finished p3, in the
  // same order as the objects. The && chain stops at the first failure, so a missing program gives
  // a non-zero status instead of a stale or partial page.
  const std::string cmd =
      "pgmmake 1 20 10 > " + d + "p0.pgm' && pnmpaste " + d + "image.pgm' 1 1 " + d + "p0.pgm' > " +
      d + "p1.pgm' && pamcomp -alpha=" + d + "mask.pgm' -xoff=5 -yoff=3 " + d + "masked.pgm' " + d +
      "p1.pgm' > " + d + "p2.pgm' && pamcomp -alpha=" + d + "colour_mask.pgm' -xoff=9 -yoff=5 " +
      d + "colour.pgm' " + d + "p2.pgm' > " + d + "p3.pgm'";
  ASSERT_EQ(std::system(cmd.c_str()), 0) << "pgmmake, pnmpaste and pamcomp are needed";
  const auto want = RstTestPnm::load(dir.path("p3.pgm"));
  ASSERT_TRUE(want);
  EXPECT_EQ(*got, Pic::from_pnm(*want));
}

// The Group 4 code libtiff makes of a test page, and the page.
std::optional<std::pair<Bytes, Pic>> g4_page(uint32_t width, uint32_t height, uint32_t seed,
                                             const RstTestTempDir& dir) {
  const RstTestPnm pbm = rst_bilevel_test::page(width, height, seed);
  auto g4 = rst_bilevel_test::g4_by_tiffcp(pbm, dir);
  // The decoded TIFF must match the source page bit for bit. Otherwise the code and the picture
  // would not belong together, and a painting test would blame the painter.
  if (!g4 || Pic::from_pnm(g4->decoded) != Pic::from_pnm(pbm)) return std::nullopt;
  return std::pair{std::move(g4->code), Pic::from_pnm(pbm)};
}

TEST(RstComposeMRCCanvas, MMRMasksOfBothPolaritiesPaintAsTheirBitsSay) {
  RstTestTempDir dir;
  const auto g4 = g4_page(45, 21, 3, dir);
  ASSERT_TRUE(g4) << "pnmtotiff, tiffcp, tiffinfo and tifftopnm are needed";
  const auto& [code, mask] = *g4;
  PageBuilder page(64, 32);
  // The same mask is used with both polarities, at column 0 and at column 17, which is not on a
  // byte boundary. The second ends at column 61 and row 29, inside the 64 x 32 page.
  page.image(grey_pattern(30, 20, 2), 2, 2)
      .color_mask(mask, {30}, 0, 0, 0, &code)
      .color_mask(mask, {200}, 17, 9, 1, &code);
  // The original stays in a CanvasPtr while its copy is painted, so a failed assertion in between
  // still frees it. It is released to paint() afterwards, which also shows that painting the copy
  // and destroying it leaves the original usable.
  CanvasPtr canvas(page.canvas());
  ASSERT_NE(canvas, nullptr);
  // A copy keeps each mask's polarity, and both paint alike.
  const auto copied = paint(canvas->clone(), 64, 32);
  ASSERT_TRUE(copied);
  EXPECT_EQ(*copied, page.want());
  const auto got = paint(canvas.release(), 64, 32);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, page.want());
}

TEST(RstComposeMRCCanvas, MMRFromLibtiffPaintsThePagesPixels) {
  RstTestTempDir dir;
  const auto g4 = g4_page(61, 37, 7, dir);
  ASSERT_TRUE(g4) << "pnmtotiff, tiffcp, tiffinfo and tifftopnm are needed";
  const auto& [code, decoded] = *g4;
  PageBuilder page(80, 48, 1, true);
  // The width of 61 is not a multiple of 8, and the second copy starts at column 13, so its
  // decoded bits have to be shifted. It also covers part of the first copy.
  page.one_bit(decoded, 0, 0, &code).one_bit(decoded, 13, 9, &code);
  RstMRCCanvas* canvas = page.canvas();
  ASSERT_NE(canvas, nullptr);
  const auto got = paint(canvas, 80, 48);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, page.want());
}

// The JPEG file cjpeg makes of `pnm`, and the picture the JPEG reader
// decodes from it.
std::optional<std::pair<Bytes, Pic>> cjpeg(const RstTestPnm& pnm, const RstTestTempDir& dir) {
  const std::string in = dir.path("in.pnm"), out = dir.path("out.jpg");
  if (!pnm.save(in)) return std::nullopt;
  // The exit status stands for both a missing cjpeg and a failed run. Its messages are dropped,
  // and the caller's assertion names the tool instead.
  if (std::system(("cjpeg -quality 85 '" + in + "' > '" + out + "' 2>/dev/null").c_str()) != 0) {
    return std::nullopt;
  }
  Bytes code = RstTestTempDir::read_file(out);
  ByteArrayInputStorage storage(code.data(), static_cast<int64_t>(code.size()));
  Node reader(RstReadJPEG::create(&storage, nullptr, nullptr));
  if (!reader) return std::nullopt;
  // JPEG loses detail, so the source pixels are no basis for an exact comparison. The reader's own
  // decoding of the file is used, and a painted object must match that.
  std::optional<Pic> decoded = Pic::from_node(reader.get());
  if (!decoded) return std::nullopt;
  return std::pair{std::move(code), std::move(*decoded)};
}

TEST(RstComposeMRCCanvas, JPEGObjectPaintsAsTheJPEGReaderDecodesTheFile) {
  RstTestTempDir dir;
  const Pic grey = grey_pattern(27, 19, 6);
  const auto jpeg =
      cjpeg(RstTestPnm::pgm(grey.width,
                            [&] {
                              std::vector<RstTestPnm::Row> rows;
                              // Cuts the flat samples into rows of one byte per pixel: with a
                              // width of 27, row 1 is samples 27 to 53.
                              for (uint32_t y = 0; y < grey.height; ++y)
                                rows.emplace_back(grey.v.begin() + y * grey.width,
                                                  grey.v.begin() + (y + 1) * grey.width);
                              return rows;
                            }()),
            dir);
  ASSERT_TRUE(jpeg) << "cjpeg is needed";
  PageBuilder page(40, 30);
  page.jpeg(jpeg->first, jpeg->second, 16, 5, 7);
  RstMRCCanvas* canvas = page.canvas();
  ASSERT_NE(canvas, nullptr);
  const auto got = paint(canvas, 40, 30);
  ASSERT_TRUE(got);
  EXPECT_EQ(*got, page.want());
}

TEST(RstComposeMRCCanvas, JPEGStreamOfAnotherSizeThanItsRecordFailsTheObject) {
  RstTestTempDir dir;
  const Pic grey = grey_pattern(16, 8, 2);
  std::vector<RstTestPnm::Row> rows;
  for (uint32_t y = 0; y < grey.height; ++y)
    rows.emplace_back(grey.v.begin() + y * grey.width, grey.v.begin() + (y + 1) * grey.width);
  const auto jpeg = cjpeg(RstTestPnm::pgm(grey.width, rows), dir);
  ASSERT_TRUE(jpeg) << "cjpeg is needed";
  // The stream is 16 x 8, while the records claim one row fewer and one column more. A declared
  // size below the stream's is refused just like one above it, rather than being cropped or
  // padded.
  for (const Pic& declared : {Pic::filled(16, 7, {0}), Pic::filled(17, 8, {0})}) {
    SCOPED_TRACE(std::to_string(declared.width) + " x " + std::to_string(declared.height));
    RstTestReportScope scope;
    PageBuilder page(40, 30);
    page.jpeg(jpeg->first, declared, 16, 5, 7);
    CanvasPtr canvas(page.canvas());
    ASSERT_NE(canvas, nullptr);
    RstScale::NearestNeighbor nn;
    EXPECT_EQ(RstComposeMRCCanvas::create(canvas.get(), 1.0, nn), nullptr);
    EXPECT_TRUE(
        scope.has_error(RST_STATUS_BAD_LINK, "RstComposeMRCCanvas::MRCObjectVisitor::decode()"));
  }
}

TEST(RstComposeMRCCanvas, ColourJPEGObjectPaintsAsTheJPEGReaderDecodesTheFile) {
  RstTestTempDir dir;
  const Pic rgb = rgb_pattern(21, 14);
  const auto jpeg =
      cjpeg(RstTestPnm::ppm(rgb.width,
                            [&] {
                              std::vector<RstTestPnm::Row> rows;
                              // A row holds three samples per pixel, so with a width of 21 row 1
                              // starts at sample 63.
                              for (uint32_t y = 0; y < rgb.height; ++y)
                                rows.emplace_back(rgb.v.begin() + y * rgb.width * 3,
                                                  rgb.v.begin() + (y + 1) * rgb.width * 3);
                              return rows;
                            }()),
            dir);
  ASSERT_TRUE(jpeg) << "cjpeg is needed";
  PageBuilder page(30, 20, 3);
  page.jpeg(jpeg->first, jpeg->second, 38, 4, 3);
  RstMRCCanvas* canvas = page.canvas();
  ASSERT_NE(canvas, nullptr);
  const auto got = paint(canvas, 30, 20);
  ASSERT_TRUE(got);
  // Checked before the loops, because they read three channels of each painted pixel.
  ASSERT_EQ(got->samples, 3u);
  // Inside the object the page holds the decoded pixels exactly.
  for (uint32_t y = 0; y < 14; ++y)
    for (uint32_t x = 0; x < 21; ++x)
      for (uint32_t c = 0; c < 3; ++c)
        ASSERT_EQ(got->at(4 + x, 3 + y, c), jpeg->second.at(x, y, c)) << x << "," << y;
}

// Makes a source whose lines repeat `pixel` until they reach the header's raw line length, then
// cuts off the excess. The pixel needs at least one byte, or the filling loop would not end.
RstRead* source(const RstHeader& h, const Bytes& pixel) {
  RstTestSource::Config c;
  c.header = h;
  const uint64_t n = h.raw_line_bytes();
  for (uint32_t y = 0; y < h.height; ++y) {
    RstTestPnm::Row row;
    while (row.size() < n) row.insert(row.end(), pixel.begin(), pixel.end());
    row.resize(n);
    c.lines.push_back(row);
  }
  return RstTestSource::create(c);
}

TEST(RstComposeMRCCanvas, FirstObjectSetsThePageFormat) {
  struct Case {
    const char* name;
    Color background;
    RstHeader image;
    Bytes image_pixel;  // as stored
    uint32_t bits;      // of the page
    uint8_t outside;    // a background pixel as painted (one bit: 1 = black)
    uint8_t inside;
  };
  // A stored bit means opposite things in the two colour types: 0 is black under gray() and white
  // under gray_reverse(). An 8-bit background under a one-bit image is thresholded, so 200 turns
  // white and 100 black, while a one-bit background under an 8-bit image spreads to 0 or 255.
  const Case cases[] = {
      {"light grey thresholded to white under a one-bit image",
       Color({200}, RstColorType::gray(), 8),
       RstHeader(4, 2, 1, 1, 0, RstColorType::gray_reverse()),
       {0xFF},
       1,
       0,
       1},
      {"dark grey thresholded to black under a one-bit image",
       Color({100}, RstColorType::gray(), 8),
       RstHeader(4, 2, 1, 1, 0, RstColorType::gray_reverse()),
       {0x00},
       1,
       1,
       0},
      {"one-bit white widened under an 8-bit image",
       Color({1}, RstColorType::gray(), 1),
       RstHeader(4, 2, 8, 1, 0, RstColorType::gray()),
       {60},
       8,
       255,
       60},
      {"one-bit black widened under an 8-bit image",
       Color({0}, RstColorType::gray(), 1),
       RstHeader(4, 2, 8, 1, 0, RstColorType::gray()),
       {60},
       8,
       0,
       60},
      {"one-bit page under a one-bit image",
       Color({0}, RstColorType::gray_reverse(), 1),
       RstHeader(4, 2, 1, 1, 0, RstColorType::gray_reverse()),
       {0xFF},
       1,
       0,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The rectangle is left, right, top, bottom with both ends included, so {3, 6, 2, 3} is 4 x 2
    // at column 3, row 2. The 9 x 5 page leaves background on all sides of it, so both expected
    // values are checked.
    RstMRCCanvas* canvas = RstMRCCanvas::create(9, 5, c.background);
    canvas->append(std::make_unique<RstMRCCanvas::UnmaskedImage>(source(c.image, c.image_pixel),
                                                                 RstMRCRect{3, 6, 2, 3}));
    RstScale::NearestNeighbor nn;
    Node page(RstComposeMRCCanvas::create(canvas, 9, 5, nn));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(RstHeader(*page).bits_per_sample, c.bits);
    const auto got = Pic::from_node(page.get());
    ASSERT_TRUE(got);
    Pic want = Pic::filled(9, 5, {c.outside});
    want.paste(Pic::filled(4, 2, {c.inside}), 3, 2);
    EXPECT_EQ(*got, want);
  }
}

// Every pixel of a picture as a 2 x 2 block.
Pic doubled(const Pic& p) {
  return Pic::made(p.width * 2, p.height * 2, p.samples,
                   [&](uint32_t x, uint32_t y, uint32_t c) { return p.at(x / 2, y / 2, c); });
}

TEST(RstComposeMRCCanvas, MasksScaleWithTheImagesTheyShow) {
  struct Case {
    const char* name;
    Color background;
    uint32_t bits;  // of the image, and of the page painted
  };
  for (const Case& c :
       {Case{"one-bit page, nearest neighbour", Color({0}, RstColorType::gray_reverse(), 1), 1},
        Case{"grey page, area average and diffusion", Color({255}, RstColorType::gray(), 8), 8}}) {
    SCOPED_TRACE(c.name);
    const Pic mask = bit_pattern(6, 3, 2);
    const Pic image = c.bits == 1 ? bit_pattern(6, 3, 4) : grey_pattern(6, 3, 1);
    RstTestSource::Config mc;
    mc.header = RstHeader(6, 3, 1, 1, 0, RstColorType::gray_reverse());
    // One byte per line is enough because a mask row has 6 pixels. A mask wider than 8 would need
    // more than this single index.
    for (uint32_t y = 0; y < 3; ++y) mc.lines.push_back({mask.packed_bits()[y]});
    RstTestSource::Config ic;
    ic.header = RstHeader(6, 3, c.bits, 1, 0,
                          c.bits == 1 ? RstColorType::gray_reverse() : RstColorType::gray());
    for (uint32_t y = 0; y < 3; ++y) {
      const Bytes rows = c.bits == 1 ? image.packed_bits() : image.bytes();
      // The image has three rows, so this is the bytes per row: 1 for the packed bits and 6 for
      // the grey samples.
      const size_t n = rows.size() / 3;
      ic.lines.emplace_back(rows.begin() + y * n, rows.begin() + (y + 1) * n);
    }
    RstMRCCanvas* canvas = RstMRCCanvas::create(10, 6, c.background);
    canvas->append(std::unique_ptr<RstMRCCanvas::MRCObject>(RstMRCCanvas::MaskedImage::create(
        RstTestSource::create(ic), RstTestSource::create(mc), RstMRCRect{2, 7, 1, 3})));
    RstScale::NearestNeighbor nn;
    Node page(RstComposeMRCCanvas::create(canvas, 2.0, nn));
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(RstHeader(*page).bits_per_sample, c.bits);
    const auto got = Pic::from_node(page.get());
    ASSERT_TRUE(got);
    // Scale 2 turns the 10 x 6 canvas into 20 x 12 and moves the object from 2, 1 to 4, 2. Each
    // pixel of image and mask must become an even 2 x 2 block in both cases; a mask scaled
    // differently from its image would shift or blur the cut-out edge.
    Pic want = Pic::filled(20, 12, {static_cast<uint8_t>(c.bits == 1 ? 0 : 255)});
    const Pic big_mask = doubled(mask);
    want.paste(doubled(image), 4, 2, &big_mask);
    EXPECT_EQ(*got, want);
  }
}

// A white 8-bit grey canvas with one black grey object.
RstMRCCanvas* canvas_with(uint32_t width, uint32_t height, std::vector<RstMRCRect> rects) {
  RstMRCCanvas* canvas = RstMRCCanvas::create(width, height, Color({255}, RstColorType::gray(), 8));
  for (const RstMRCRect& r : rects) {
    // The rectangles include their right and bottom ends, hence the + 1: columns 3 to 6 make an
    // image 4 wide. An empty list gives a canvas of background alone, enough for the tests that
    // are refused for their arguments.
    canvas->append(std::make_unique<RstMRCCanvas::UnmaskedImage>(
        source(RstHeader(r.right - r.left + 1, r.bottom - r.top + 1, 8, 1, 0, RstColorType::gray()),
               {0}),
        r));
  }
  return canvas;
}

TEST(RstComposeMRCCanvas, PositionsRoundHalfAwayFromZero) {
  RstScale::NearestNeighbor nn;
  Node page(RstComposeMRCCanvas::create(canvas_with(20, 4, {{3, 6, 0, 3}}), 0.5, nn));
  ASSERT_NE(page, nullptr);
  const auto got = Pic::from_node(page.get());
  ASSERT_TRUE(got);
  // The left edge 3 * 0.5 = 1.5 goes to 2, not 1. The object's 4 columns and 4 rows become 2 each,
  // so it fills columns 2 and 3 of the 10 x 2 page.
  Pic want = Pic::filled(10, 2, {255});
  want.paste(Pic::filled(2, 2, {0}), 2, 0);
  EXPECT_EQ(*got, want);
}

TEST(RstComposeMRCCanvas, ObjectScaledToNothingIsLeftOut) {
  RstTestReportScope scope;
  RstScale::NearestNeighbor nn;
  Node page(RstComposeMRCCanvas::create(
      canvas_with(40, 40, {{0, 3, 0, 3}, {20, 39, 20, 39}, {30, 33, 0, 3}}), 0.1, nn));
  ASSERT_NE(page, nullptr);
  const auto got = Pic::from_node(page.get());
  ASSERT_TRUE(got);
  Pic want = Pic::filled(4, 4, {255});
  // A side of 4 scaled by 0.1 is 0.4 and rounds to nothing, so the first and third objects vanish
  // without an error. The second, 20 wide at column 20, becomes 2 wide at column 2, and leaving
  // out the first must not stop it from being painted.
  want.paste(Pic::filled(2, 2, {0}), 2, 2);
  EXPECT_EQ(*got, want);
  EXPECT_TRUE(scope.errors().empty());
}

TEST(RstComposeMRCCanvas, RefusesBadScalesAndSizes) {
  struct Case {
    const char* name;
    double scale;
  };
  // The last scale is a valid number, but it makes a side of 4 into 4,000,000,000, above the limit
  // of 2,147,483,647. NaN needs its own case because every ordered comparison with it is false, so
  // a plain test for scale <= 0 would let it through.
  for (const Case& c :
       {Case{"zero", 0.0}, Case{"negative", -1.0},
        Case{"NaN", std::numeric_limits<double>::quiet_NaN()}, Case{"beyond 2^31 - 1", 1e9}}) {
    SCOPED_TRACE(c.name);
    RstTestReportScope scope;
    CanvasPtr canvas(canvas_with(4, 4, {}));
    RstScale::NearestNeighbor nn;
    EXPECT_EQ(RstComposeMRCCanvas::create(canvas.get(), c.scale, nn), nullptr);
    EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_ARGUMENT, kCreate));
  }
  struct Size {
    uint32_t width, height;
  };
  // A zero side is refused in either direction. 0x80000000 is one above the largest side allowed,
  // and 0xFFFFFFFF is the largest 32-bit value.
  for (const Size& s : {Size{0, 4}, Size{4, 0}, Size{0x80000000u, 4}, Size{4, 0xFFFFFFFFu}}) {
    SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
    RstTestReportScope scope;
    CanvasPtr canvas(canvas_with(4, 4, {}));
    RstScale::NearestNeighbor nn;
    EXPECT_EQ(RstComposeMRCCanvas::create(canvas.get(), s.width, s.height, nn), nullptr);
    EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_ARGUMENT, kCreate));
  }
  // A fresh scope, so the two errors counted below come from the two calls without a canvas, one
  // from each overload.
  RstTestReportScope scope;
  RstScale::NearestNeighbor nn;
  EXPECT_EQ(RstComposeMRCCanvas::create(nullptr, 1.0, nn), nullptr);
  EXPECT_EQ(RstComposeMRCCanvas::create(nullptr, 4u, 4u, nn), nullptr);
  EXPECT_EQ(scope.errors().size(), 2u);
}

TEST(RstComposeMRCCanvas, RefusesAPositionBeyondTheRange) {
  RstTestReportScope scope;
  // The left edge fits in 31 bits as stored. The 8 x 8 page doubles the 4 x 4 canvas, which takes
  // the edge to 4,294,967,264 and out of range, so the refusal can come only after scaling. Two
  // errors are expected, one for the position and one for the page that could not be made.
  CanvasPtr canvas(canvas_with(4, 4, {{0x7FFFFFF0u, 0x7FFFFFF3u, 0, 1}}));
  RstScale::NearestNeighbor nn;
  EXPECT_EQ(RstComposeMRCCanvas::create(canvas.get(), 8u, 8u, nn), nullptr);
  EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_ARGUMENT, kCreate));
  EXPECT_TRUE(scope.has_error(RST_STATUS_NO_MEMORY, kCreate));
}

TEST(RstComposeMRCCanvas, UnpaintableCodingsFailTheObject) {
  for (int32_t encode : {RstEncodeType::kJBIGT43, RstEncodeType::kPNG, 5}) {
    SCOPED_TRACE(encode);
    RstTestReportScope scope;
    CanvasPtr canvas(RstMRCCanvas::create(8, 8, Color({255}, RstColorType::gray(), 8)));
    RstTestSource::Config c;
    c.header = RstHeader(8, 8, 1, 1, encode, RstColorType::gray_reverse());
    // The coded data is a single line of 3 bytes rather than one line per row. Its content does
    // not matter here, since the coding itself is refused.
    c.lines = {{1, 2, 3}};
    c.line_bytes = 3;
    canvas->append(std::make_unique<RstMRCCanvas::UnmaskedImage>(RstTestSource::create(c),
                                                                 RstMRCRect{0, 7, 0, 7}));
    RstScale::NearestNeighbor nn;
    EXPECT_EQ(RstComposeMRCCanvas::create(canvas.get(), 1.0, nn), nullptr);
    EXPECT_TRUE(scope.has_error(RST_STATUS_NOT_SUPPORTED,
                                "RstComposeMRCCanvas::MRCObjectVisitor::decode()"));
    // The failure is reported twice: by the visitor that could not decode the object, then by
    // create() for the page as a whole.
    EXPECT_TRUE(scope.has_error(RST_STATUS_NO_MEMORY, kCreate));
    // The canvas is the caller's and can be painted again.
    EXPECT_EQ(canvas->objects().size(), 1u);
  }
}

// A canvas whose one object is in a coding the painting cannot decode.
RstMRCCanvas* unpaintable_canvas() {
  RstMRCCanvas* canvas = RstMRCCanvas::create(8, 8, Color({255}, RstColorType::gray(), 8));
  RstTestSource::Config c;
  c.header = RstHeader(8, 8, 1, 1, RstEncodeType::kJBIGT43, RstColorType::gray_reverse());
  c.lines = {{1}};
  c.line_bytes = 1;
  canvas->append(std::make_unique<RstMRCCanvas::UnmaskedImage>(RstTestSource::create(c),
                                                               RstMRCRect{0, 7, 0, 7}));
  return canvas;
}

TEST(RstComposeMRCCanvas, PaintingsOnThreadsStandOnTheirOwnResults) {
  // A failure code left recorded from before, and the failures of another
  // thread while these paint, must not fail a painting whose own steps all
  // succeed. The default observer raises every failure in its own thread.
  RstStatusCenter::instance()->exchange_code(RST_STATUS_NOT_POSSIBLE);
  constexpr int kPaintings = 150;
  std::atomic<bool> painting{true};
  auto failing = std::async(std::launch::async, [&] {
    int refused = 0;
    // The body runs at least once, even if the painters finish before this thread starts, so the
    // final check for at least one refusal does not depend on timing.
    do {
      CanvasPtr canvas(unpaintable_canvas());
      RstScale::NearestNeighbor nn;
      try {
        Node page(RstComposeMRCCanvas::create(canvas.get(), 1.0, nn));
        // A node would own the canvas, so the pointer must let go of it to avoid a double delete.
        // When create() throws, this is skipped and the CanvasPtr frees the canvas.
        if (page) canvas.release();
      } catch (const RstStatus&) {
        ++refused;
      }
    } while (painting.load());
    return refused;
  });
  // Each thread builds its own page and canvas and shares neither with the others. The builder is
  // declared before the canvas made from it and so outlives it.
  auto paint_many = [] {
    PageBuilder page(20, 10);
    page.image(grey_pattern(8, 6, 4), 1, 1)
        .masked_image(bit_pattern(7, 5, 3), grey_pattern(7, 5, 5), 5, 3)
        .color_mask(bit_pattern(9, 4, 4), {40}, 9, 5)
        .color_rect(3, 3, {0}, 16, 0);
    CanvasPtr original(page.canvas());
    int right = 0;
    for (int i = 0; original && i < kPaintings; ++i) {
      // A successful painting uses up its canvas, so each round works on a new copy and the
      // original is kept for the next one.
      CanvasPtr copy(original->clone());
      RstScale::NearestNeighbor nn;
      try {
        Node node(RstComposeMRCCanvas::create(copy.get(), 20u, 10u, nn));
        if (!node) continue;
        copy.release();  // the node owns it now
        const std::optional<Pic> got = Pic::from_node(node.get());
        // A round counts only if the node was made and its pixels match exactly. A refusal, an
        // exception or a wrong pixel leaves the count below 150, which the caller then reports.
        right += got && *got == page.want() ? 1 : 0;
      } catch (const RstStatus&) {
      }
    }
    return right;
  };
  std::vector<std::future<int>> painters;
  for (int t = 0; t < 3; ++t) painters.push_back(std::async(std::launch::async, paint_many));
  // A plain expectation, not an assertion that would leave the test early. The future from
  // std::async waits for its thread when destroyed, and the failing thread runs until `painting`
  // is cleared, so returning before that line would hang.
  for (auto& p : painters) EXPECT_EQ(p.get(), kPaintings);
  painting.store(false);
  EXPECT_GT(failing.get(), 0);
}

TEST(RstComposeMRCCanvas, DefaultObserverRaisesAndLeavesNothingBehind) {
  CanvasPtr canvas(unpaintable_canvas());
  RstScale::NearestNeighbor nn;
  // No report scope is set up here, so the default observer is in force and the failure arrives as
  // an exception instead of a null result. The canvas is still the caller's after the throw and is
  // freed by its CanvasPtr.
  EXPECT_THROW(RstComposeMRCCanvas::create(canvas.get(), 1.0, nn), RstStatus);
}

}  // namespace
