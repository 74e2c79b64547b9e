/*
 * Builds small object files in memory, damages single words of them and checks the header status,
 * the reports and the canvas that come out. Record helpers give good records, page() wraps them in
 * a file, and changed() alters a copy, so each table row differs from a good file only where it
 * says. The table test reads a header, then converts its records over a second storage of pixel
 * bytes. Further tests cover shortened files, the background, the two placement rules, missing
 * storages and the code tables. Reports are caught by an RstTestReportScope, which has to stand
 * before the calls whose reports are checked.
 */
#include "raster/mrc/RstReadIMTToMRCCanvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/mrc/RstReadIMTHeader.h"
#include "raster/mrc/testing/RstIMTTestFile.h"

namespace {

using Record = RstTestIMTRecord;
using CanvasPtr = std::unique_ptr<RstMRCCanvas, RstCanvasDelete>;
using HeaderPtr = std::unique_ptr<RstReadIMTHeader, RstPrivateHeaderRelease>;

// Written out instead of taken from RstIMSFormat, so that a change of the constant there shows up
// as a failing test.
constexpr uint32_t kIMS = 0x736D692E;
// Reports are matched by their exact text, which tells the stage that found the fault: the file
// header (kInit), a record (kObject) or the conversion (kConvert).
constexpr const char* kInit = "RstReadIMSHeaderCore::init()";
constexpr const char* kObject = "RstReadIMSHeaderCore::first_object()";
constexpr const char* kConvert = "RstReadIMSToMRCCanvasCore::convert_to_canvas()";
// The text handed to rst_create_imt_header; a report that carries it comes from that function, not
// from the reading below it.
constexpr const char* kCaller = "caller()";
// Every ordered comparison with NaN is false, so the edge range test in placement() alone would
// let it pass; the finite check before it is what refuses it.
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
// Used for b, which does not enter the rectangle at all: placement() still wants all four floats
// finite.
constexpr float inf = std::numeric_limits<float>::infinity();

// One-bit image (type 7, GrayReverse, raw) of 8 x 2 pixels at data offset 0.
Record one_bit(uint32_t color = 1) { return Record::make(7, color, 1, 8, 2, 0, 2, 0, 0, 8, 2); }
// 8-bit grey image (type 1) of 4 x 2 pixels at data offset 0.
Record grey(uint32_t compression = 1, uint32_t color = 16) {
  // The arguments after the type are colour, compression, data width and height, data offset and
  // size, then the placement: left, top, width, height. The defaults give raw rows of 4 bytes, 8
  // bytes in all.
  return Record::make(1, color, compression, 4, 2, 0, 8, 2, 1, 4, 2);
}
// A type-2 record is valid only with an image record right after it; the pair becomes one canvas
// object, placed by this record.
Record mask(uint32_t color = 1) { return Record::make(2, color, 1, 4, 2, 0, 1, 2, 1, 4, 2); }
// The conversion skips this type, so it adds nothing to the object count.
Record thumbnail() { return Record::make(6, 16, 1, 4, 2, 0, 8, 0, 0, 4, 2); }

// Leaves the magic at the file's default, .imt, so placements come from words 18 to 23 unless a
// case sets kIMS.
RstTestIMTFile page(std::vector<Record> records) {
  RstTestIMTFile f;
  f.width = 16;
  f.height = 8;
  f.records = std::move(records);
  return f;
}
// Takes the file by value: the change is made to a copy and the result can stand directly in the
// table. The overload below does the same for a single record.
template <class F>
RstTestIMTFile changed(RstTestIMTFile f, F change) {
  change(f);
  return f;
}
template <class F>
Record changed(Record r, F change) {
  change(r);
  return r;
}

// What one case must give. The header's status and the conversion's code are separate: a file can
// read with status 1 and still fail to convert with -3, and one with status 13 can still give a
// canvas.
struct Expect {
  int32_t status;            // the header's status
  bool header_made;          // rst_create_imt_header gives the header
  int32_t convert_code = 1;  // 1: a canvas; else the code reported by the conversion
  size_t objects = 0;        // objects of the canvas
  // Looked for before the conversion runs, so it can only name a report made while reading the
  // header.
  std::optional<std::pair<int, std::string>> report = std::nullopt;  // a report besides
};

struct Case {
  const char* name;
  RstTestIMTFile file;
  Expect expect;
  // Size of the pixel storage and thus the limit for data windows: offset 63 with 2 bytes ends at
  // 65 and is refused.
  size_t data_bytes = 64;
};

// A row reads: name, file, then status, header made, conversion code, object count and report.
// When no header is made, the conversion values are not looked at.
std::vector<Case> cases() {
  // The .imt edges are computed in double and checked before they become 32-bit words. With width
  // 8, a left edge of 0x7FFFFFFC gives a right edge of 2147483651, above 2147483647. With d of -2
  // and word 23 at 1, the bottom is 0 but the top is -1. A width of -8 rounds to -7 and is refused
  // as negative.
  return {
      {"one good record", page({one_bit()}), {1, true, 1, 1}},
      {"no records", page({}), {-3, false, 1, 0, std::pair{-3, kCaller}}},
      {"count 1 after one record",
       changed(page({one_bit()}), [](auto& f) { f.count_offset = -1; }),
       {1, true, 1, 1, std::pair{-3, kObject}}},
      {"kind 5",
       changed(page({one_bit()}), [](auto& f) { f.kind = 5; }),
       {13, true, 1, 1, std::pair{13, kInit}}},
      {"x resolution 0",
       changed(page({one_bit()}), [](auto& f) { f.x_resolution = 0; }),
       {13, true, 1, 1, std::pair{13, kCaller}}},
      {"page width 0",
       changed(page({one_bit()}), [](auto& f) { f.width = 0; }),
       {13, true, 1, 1, std::pair{13, kInit}}},
      {"a trailing type 2", page({one_bit(), mask()}), {1, true, -3}},
      {"type 2 then type 7", page({mask(), one_bit()}), {1, true, -3}},
      {"type 2 then type 1", page({mask(), grey()}), {1, true, 1, 1}},
      {"type 1 with compression 16", page({grey(16)}), {1, true, -3}},
      {"type 1 with compression 17", page({grey(17)}), {1, true, -3}},
      {"type 1 with colour 1", page({grey(1, 1)}), {1, true, -3}},
      {"type 1 with colour 2", page({grey(1, 2)}), {1, true, -3}},
      {"type 1 RGB with compression 2", page({grey(2, 32)}), {1, true, -3}},
      {"only type 6", page({thumbnail(), thumbnail()}), {1, true, 1, 0}},
      {"type 5",
       page({changed(one_bit(), [](auto& r) { r.word[0] = 5; })}),
       {13, true, -50, 0, std::pair{13, kInit}}},
      {"component above 255",
       page({changed(one_bit(), [](auto& r) { r.word[13] = 256; })}),
       {13, true, 1, 1}},
      {"colour and rectangle",
       page({changed(Record::make(4, 32, 1, 4, 2, 0, 0, 1, 1, 4, 2),
                     [](auto& r) { r.set_color(10, 20, 30); }),
             changed(Record::make(3, 16, 1, 8, 2, 0, 2, 0, 3, 8, 2),
                     [](auto& r) { r.set_color(40); })}),
       {1, true, 1, 2}},
      // Damaged values: a code, never a crash.
      {"wrong magic",
       changed(page({one_bit()}), [](auto& f) { f.magic = 0x12345678; }),
       {-12, false}},
      {"wrong version", changed(page({one_bit()}), [](auto& f) { f.version = 2; }), {-12, false}},
      {"no end marker",
       changed(page({one_bit()}), [](auto& f) { f.end_marker = false; }),
       {1, true, 1, 1, std::pair{-11, kObject}}},
      {"NaN width",
       page({changed(one_bit(), [](auto& r) { r.set_float(18, nan); })}),
       {1, true, -3}},
      {"infinite b",
       page({changed(one_bit(), [](auto& r) { r.set_float(19, inf); })}),
       {1, true, -3}},
      {"huge d",
       page({changed(one_bit(), [](auto& r) { r.set_float(21, -1e30f); })}),
       {1, true, -3}},
      {"d above the bottom edge",
       page({changed(one_bit(), [](auto& r) { r.word[23] = 1; })}),
       {1, true, -3}},
      {"bottom edge 0",
       page({changed(one_bit(),
                     [](auto& r) {
                       // With d at 0 as well, the height is trunc(0.5) = 0 and the top edge is 0,
                       // so the bottom edge of -1 is the only one out of range.
                       r.word[23] = 0;
                       r.set_float(21, 0);
                     })}),
       {1, true, -3}},
      {"right edge past 2^31 - 1",
       page({changed(one_bit(), [](auto& r) { r.word[22] = 0x7FFFFFFC; })}),
       {1, true, -3}},
      {"left edge wraps",
       page({changed(one_bit(), [](auto& r) { r.word[22] = 0xFFFFFFFF; })}),
       {1, true, -3}},
      {"negative width",
       page({changed(one_bit(), [](auto& r) { r.set_float(18, -8); })}),
       {1, true, -3}},
      {".ims right edge wraps",
       changed(page({changed(one_bit(), [](auto& r) { r.word[1] = 0xFFFFFFF0; })}),
               [](auto& f) { f.magic = kIMS; }),
       {1, true, -3}},
      {"data past the storage",
       page({changed(one_bit(), [](auto& r) { r.word[17] = 63; })}),
       {1, true, -3}},
      {"offset and size pass 2^32",
       page({changed(one_bit(),
                     [](auto& r) {
                       // The window ends at 0x100000010. A 32-bit sum would wrap to 16 and seem to
                       // lie inside the 64 bytes, so this case holds only while data_fits() adds
                       // in 64 bits.
                       r.word[17] = 0xFFFFFFF0;
                       r.word[16] = 0x20;
                     })}),
       {1, true, -3}},
      {"row stride below the line",
       page({changed(grey(), [](auto& r) { r.word[7] = 3; })}),
       {1, true, -3}},
      {"row stride above the line",
       page({changed(grey(), [](auto& r) { r.word[7] = 5; })}),
       {1, true, 1, 1}},
      {"data line too long",
       page({changed(grey(1, 32), [](auto& r) { r.word[5] = 0x40000000; })}),
       {1, true, -3}},
  };
}

// Each file is read twice: directly, as the status must be seen even when no header is handed out,
// and through rst_create_imt_header, which decides whether the header is returned.
TEST(RstReadIMTToMRCCanvas, ObjectFileCases) {
  for (const Case& c : cases()) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> bytes = c.file.bytes();
    // The value of the bytes does not matter: the cases that reach a reader all hold raw rows, and
    // the record checks look at sizes only.
    const std::vector<uint8_t> data(c.data_bytes, 0x5A);
    RstTestReportScope scope;
    {
      // A storage of its own, because reading starts at the current position and moves it; the
      // second reading needs a fresh one.
      ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(bytes.size()));
      RstReadIMTHeader header(&storage);
      EXPECT_EQ(header.status(), c.expect.status);
    }
    ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(bytes.size()));
    HeaderPtr header(rst_create_imt_header(&storage, kCaller));
    EXPECT_EQ(header != nullptr, c.expect.header_made);
    if (c.expect.report) {
      // The scope holds the reports of both readings, so one match among them is enough and others
      // are allowed.
      bool found = false;
      for (const auto& m : scope.messages()) {
        found |= m.code == c.expect.report->first && m.text == c.expect.report->second;
      }
      EXPECT_TRUE(found) << c.expect.report->first << " " << c.expect.report->second;
    }
    if (!header) continue;
    ByteArrayInputStorage data_storage(data.data(), static_cast<int64_t>(data.size()));
    // The header is passed in, so its storage is not read again, but create() still refuses a
    // missing or failed one.
    CanvasPtr canvas(RstReadIMTToMRCCanvas::create(&storage, &data_storage, header.get()));
    if (c.expect.convert_code == 1) {
      ASSERT_NE(canvas, nullptr);
      // Holds for the page of width 0 too: that is a warning, and the canvas takes the width as it
      // stands.
      EXPECT_EQ(canvas->width(), c.file.width);
      EXPECT_EQ(canvas->objects().size(), c.expect.objects);
    } else {
      EXPECT_EQ(canvas, nullptr);
      EXPECT_TRUE(scope.has_error(c.expect.convert_code, kConvert));
    }
  }
}

TEST(RstReadIMTToMRCCanvas, ShortHeaderEndsTheReading) {
  const std::vector<uint8_t> bytes = page({one_bit()}).bytes();
  // The file header takes 28 bytes: nothing at all, the magic alone, and one byte too few.
  for (size_t cut : {0, 4, 27}) {
    SCOPED_TRACE(cut);
    RstTestReportScope scope;
    ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(cut));
    HeaderPtr header(rst_create_imt_header(&storage, kCaller));
    EXPECT_EQ(header, nullptr);
    // The report carries the reader's own text and not kCaller, since rst_create_imt_header does
    // not repeat a failure already reported.
    EXPECT_TRUE(scope.has_error(RST_STATUS_IO_ERROR, kInit));
    // Reported once, where it was found.
    EXPECT_EQ(scope.errors().size(), 1u);
  }
}

// The file is 28 + 4 * 96 + 8 = 420 bytes long, and every length from 0 to 420 is tried. A cut at
// 124, for example, leaves the type-2 record without its image.
TEST(RstReadIMTToMRCCanvas, EveryCutOfAFileGivesACodeNeverACrash) {
  const std::vector<uint8_t> bytes =
      page({mask(), grey(), one_bit(), Record::make(4, 16, 1, 4, 2, 0, 0, 1, 1, 4, 2)}).bytes();
  const std::vector<uint8_t> data(64, 0x33);
  for (size_t cut = 0; cut <= bytes.size(); ++cut) {
    SCOPED_TRACE(cut);
    RstTestReportScope scope;
    ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(cut));
    ByteArrayInputStorage data_storage(data.data(), static_cast<int64_t>(data.size()));
    CanvasPtr canvas(RstReadIMTToMRCCanvas::create(&storage, &data_storage));
    // A shortened file may still give a canvas, because the end marker is not required; the code
    // is looked at only when there is none.
    if (cut < bytes.size() && !canvas) {
      EXPECT_LE(scope.last_error(), 0);
    }
  }
}

// White depends on the colour type: 0 in the reversed grey of colour code 1, 1 in the grey of code
// 2.
TEST(RstReadIMTToMRCCanvas, FirstOneBitRecordGivesAOneBitWhiteBackground) {
  struct Case {
    uint32_t color;
    const RstColorType* type;
    uint8_t value;
  };
  for (const Case& c :
       {Case{1, RstColorType::gray_reverse(), 0}, Case{2, RstColorType::gray(), 1}}) {
    SCOPED_TRACE(c.color);
    // The grey image that follows shows that the first record alone decides the background.
    const std::vector<uint8_t> bytes = page({one_bit(c.color), grey()}).bytes();
    const std::vector<uint8_t> data(64, 0);
    ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(bytes.size()));
    ByteArrayInputStorage data_storage(data.data(), static_cast<int64_t>(data.size()));
    CanvasPtr canvas(RstReadIMTToMRCCanvas::create(&storage, &data_storage));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->background().bits_per_sample(), 1);
    // Colour types are compared by address, here and in the tests below.
    EXPECT_EQ(canvas->background().color_type(), c.type);
    EXPECT_EQ(canvas->background().components(), std::vector<uint8_t>{c.value});
  }
  // Any other first record keeps the 8-bit white grey background, as does a
  // page of thumbnails only.
  for (auto records : {std::vector<Record>{grey(), one_bit()}, std::vector<Record>{thumbnail()}}) {
    const std::vector<uint8_t> bytes = page(records).bytes();
    const std::vector<uint8_t> data(64, 0);
    ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(bytes.size()));
    ByteArrayInputStorage data_storage(data.data(), static_cast<int64_t>(data.size()));
    CanvasPtr canvas(RstReadIMTToMRCCanvas::create(&storage, &data_storage));
    ASSERT_NE(canvas, nullptr);
    EXPECT_EQ(canvas->background().bits_per_sample(), 8);
    EXPECT_EQ(canvas->background().color_type(), RstColorType::gray());
    // The background convert_to_canvas() gives the canvas at the start, left in place.
    EXPECT_EQ(canvas->background().components(), std::vector<uint8_t>{255});
  }
}

// One record carries both placements with different values, so a reader that used the wrong block
// would give the wrong rectangle.
TEST(RstReadIMTToMRCCanvas, ImsAndImtFilesArePlacedByTheirOwnWords) {
  Record r = one_bit();
  // Left, top, width and height for .ims: the right edge is 2 + 5 - 1 = 6 and the bottom 1 + 3 - 1
  // = 3.
  r.word[1] = 2, r.word[2] = 1, r.word[3] = 5, r.word[4] = 3;
  // Fractions on either side of one half show the rounding: 7.4 becomes a width of 7 and 3.6 a
  // height of 4. The sign of d is dropped.
  r.set_float(18, 7.4f).set_float(21, -3.6f);
  // Word 23 is the line just below the object: the bottom is 9 - 1 = 8, the top 9 - 4 = 5, and the
  // right edge 4 + 7 - 1 = 10.
  r.word[22] = 4, r.word[23] = 9;
  struct Case {
    uint32_t magic;
    RstMRCRect rect;
  };
  // The rectangles are written in the order left, right, top, bottom.
  for (const Case& c : {Case{kIMS, {2, 6, 1, 3}}, Case{0x746D692E, {4, 10, 5, 8}}}) {
    SCOPED_TRACE(c.magic);
    RstTestIMTFile f = page({r});
    f.magic = c.magic;
    const std::vector<uint8_t> bytes = f.bytes();
    const std::vector<uint8_t> data(64, 0);
    ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(bytes.size()));
    ByteArrayInputStorage data_storage(data.data(), static_cast<int64_t>(data.size()));
    CanvasPtr canvas(RstReadIMTToMRCCanvas::create(&storage, &data_storage));
    ASSERT_NE(canvas, nullptr);
    ASSERT_EQ(canvas->objects().size(), 1u);
    const RstMRCRect got = canvas->objects()[0]->rect();
    EXPECT_EQ(got.left, c.rect.left);
    EXPECT_EQ(got.right, c.rect.right);
    EXPECT_EQ(got.top, c.rect.top);
    EXPECT_EQ(got.bottom, c.rect.bottom);
  }
}

TEST(RstReadIMTToMRCCanvas, MissingStoragesAndHeaders) {
  const std::vector<uint8_t> bytes = page({one_bit()}).bytes();
  // Longer than the 28-byte header, so the wrong magic is what refuses it and not a short read.
  const std::vector<uint8_t> other(40, 1);
  ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(bytes.size()));
  ByteArrayInputStorage not_imt(other.data(), static_cast<int64_t>(other.size()));
  RstTestReportScope scope;
  EXPECT_EQ(RstReadIMTToMRCCanvas::create(nullptr, &storage), nullptr);
  EXPECT_EQ(RstReadIMTToMRCCanvas::create(&storage, nullptr), nullptr);
  EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_ARGUMENT, "RstReadIMTToMRCCanvas::create()"));
  // The header reader stays silent about a file of another format; the report comes from create().
  EXPECT_EQ(RstReadIMTToMRCCanvas::create(&not_imt, &storage), nullptr);
  EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_DATA, "RstReadIMTToMRCCanvas::create()"));
  EXPECT_EQ(rst_create_imt_header(nullptr, kCaller), nullptr);
  EXPECT_TRUE(scope.has_error(RST_STATUS_BAD_ARGUMENT, kCaller));
  EXPECT_EQ(RstReadIMTToMRCCanvas::private_header(&not_imt), nullptr);
}

TEST(RstReadIMTHeader, ReadsTheRecordWordsAndDerivesTheObjectHeader) {
  // Only the header is read here, so the data window need not lie in a storage. The last two
  // numbers are the placed width and height; the height comes back as a negative d.
  Record r = Record::make(1, 35, 32, 640, 480, 1234, 5678, 1, 2, 3, 4);
  r.word[7] = 1920;
  r.word[10] = 1;  // the mask polarity
  const std::vector<uint8_t> bytes = page({r}).bytes();
  ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(bytes.size()));
  RstReadIMTHeader header(&storage);
  ASSERT_EQ(header.status(), 1);
  EXPECT_EQ(header.width, 16u);
  EXPECT_EQ(header.x_resolution, 600u);
  // The end marker is kept as an entry of its own after the one record, so loops over the entries
  // have to stop at it.
  ASSERT_EQ(header.entry_count(), 2u);
  const RstIMSObjectEntry& e = header.entries[0];
  EXPECT_EQ(e.data_offset(), 1234u);
  EXPECT_EQ(e.data_size(), 5678u);
  EXPECT_EQ(e.row_bytes(), 1920u);
  EXPECT_EQ(e.mask_polarity(), 1u);
  EXPECT_EQ(e.a, 3.0f);
  EXPECT_EQ(e.d, -4.0f);
  EXPECT_EQ(e.header.width, 640u);
  EXPECT_EQ(e.header.height, 480u);
  EXPECT_EQ(e.header.bits_per_sample, 8u);
  EXPECT_EQ(e.header.samples_per_pixel, 3u);
  EXPECT_EQ(e.header.encode_type, RstEncodeType::kJPEG);
  EXPECT_EQ(e.header.color_type, RstColorType::itu_lab());
  EXPECT_TRUE(header.entries[1].is_end_marker());
  EXPECT_TRUE(header.valid());
  header.clear();
  EXPECT_EQ(header.entry_count(), 0u);
  EXPECT_FALSE(header.valid());
}

TEST(RstReadIMTHeader, CodeTables) {
  struct Code {
    uint32_t code;
    int32_t encode;
  };
  // Codes 1 to 3 all mean raw rows (0). Codes just outside the known ones and the largest word
  // must give -1, for which create_object_reader() makes no reader.
  for (const Code& c : {Code{0, -1}, Code{1, 0}, Code{2, 0}, Code{3, 0}, Code{4, -1}, Code{16, 1},
                        Code{17, 3}, Code{32, 4}, Code{0xFFFFFFFF, -1}}) {
    EXPECT_EQ(RstIMSFormat::encode_type(c.code), c.encode) << c.code;
  }
  struct Color {
    uint32_t code;
    const RstColorType* type;
  };
  // Several codes share a colour type. The last two are unknown codes, which give the base type
  // and not null, so callers can ask it for its channels.
  for (const Color& c : {Color{1, RstColorType::gray_reverse()}, Color{2, RstColorType::gray()},
                         Color{16, RstColorType::gray()}, Color{18, RstColorType::gray()},
                         Color{19, RstColorType::lstar()}, Color{20, RstColorType::lstar()},
                         Color{32, RstColorType::rgb()}, Color{33, RstColorType::rgb()},
                         Color{35, RstColorType::itu_lab()}, Color{36, RstColorType::lab()},
                         Color{38, RstColorType::ycbcr()}, Color{39, RstColorType::ycbcr()},
                         Color{17, RstColorType::unknown()}, Color{0, RstColorType::unknown()}}) {
    EXPECT_EQ(RstIMSFormat::color_type(c.code), c.type) << c.code;
  }
}

}  // namespace
