/*
 * Drives the TIFF page writers from end to end: RstTestSource or a coded reader supplies the
 * lines, RstWriteTIFF::create picks the writer, and the finished bytes are parsed again with
 * TiffReadBack. Strip contents are mostly compared with what an encoder gives for the same rows on
 * its own, so the writer is checked for adding or losing nothing around the code. Other tests look
 * at refusals, at who owns the link when create fails, and at multi-page files in which one page
 * breaks off. The page writer for mixed raster content is registered before the tests run, and the
 * tests that replace it put it back.
 */
#include "raster/tiff/RstWriteTIFF.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstEncodeJBIGOption.h"
#include "raster/codec/RstEncodeMH.h"
#include "raster/codec/RstEncodeMMR.h"
#include "raster/codec/RstEncodeMR.h"
#include "raster/codec/RstPackBits.h"
#include "raster/codec/testing/JbigNodeTesting.h"
#include "raster/core/BitReverseOutput.h"
#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/ByteArrayOutputStorage.h"
#include "raster/core/FileOutputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstHeader.h"
#include "raster/core/testing/RstTestLog.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/mrc/RstWriteTIFFMRC.h"
#include "raster/readers/RstReadCode.h"
#include "raster/tiff/RstEncodeAndWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFCode.h"
#include "raster/tiff/RstWriteTIFFMRCOption.h"
#include "raster/tiff/RstWriteTIFFRaw.h"
#include "raster/tiff/testing/TiffReadBack.h"

namespace {

// The formats above the TIFF writer's page choice register once, before any
// test runs.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Lines = std::vector<std::vector<uint8_t>>;

// Random 1-bit rows (bits past the width 0), a few black runs and white
// stretches so that every code kind appears.
Lines bilevel_lines(uint32_t width, uint32_t height, uint32_t seed) {
  // The seed alone decides the rows, so a test can make the same page twice and a failure can be
  // repeated.
  std::mt19937 rng(seed);
  const uint32_t bytes = (width + 7) / 8;
  Lines lines(height, std::vector<uint8_t>(bytes));
  for (uint32_t y = 0; y < height; ++y) {
    // Rows 3, 10, 17 and so on are left at 0.
    for (uint32_t x = 0; x < bytes; ++x) lines[y][x] = y % 7 == 3 ? 0 : static_cast<uint8_t>(rng());
    // Clears the bits past the width in the last byte. For width 77, five bits are used: 0xFF00 >>
    // 5 is 0x7F8, whose low byte 0xF8 keeps the top five.
    if (width % 8 != 0) lines[y][bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
  }
  return lines;
}

RstRead* source(const RstHeader& h, Lines lines, RstTestLog* log = nullptr) {
  RstTestSource::Config config;
  config.header = h;
  config.lines = std::move(lines);
  config.log = log;
  return RstTestSource::create(std::move(config));
}

RstHeader bilevel(uint32_t width, uint32_t height,
                  const RstColorType* type = RstColorType::gray_reverse(),
                  int32_t encode_type = RstEncodeType::kRaw) {
  return RstHeader(width, height, 1, 1, encode_type, type);
}

std::vector<uint8_t> bytes_of(OutputStorage& out) {
  // Asked for before to_input, which turns the storage over to reading.
  std::vector<uint8_t> b(static_cast<size_t>(out.size()));
  auto in = out.to_input();
  if (in && !b.empty()) in->read(b.data(), static_cast<int64_t>(b.size()));
  return b;
}

// Runs a writer to its end; false when create failed.
bool run(RstWrite* writer) {
  std::unique_ptr<RstWrite, RstEnd> w(writer);
  if (!w) return false;
  // write returns 0 both at the end of a page and on a failure. Only the status afterwards tells
  // them apart, 1 being success.
  while (w->write() != 0) {
  }
  EXPECT_EQ(w->status(), 1);
  return true;
}

TiffReadBack parse(const std::vector<uint8_t>& bytes) {
  TiffReadBack f;
  EXPECT_TRUE(f.parse(bytes));
  return f;
}

// The bytes an encoder node gives for `lines`, written through a plain sink.
std::vector<uint8_t> encode(const std::function<RstRead*(RstRead*)>& make, uint32_t width,
                            const Lines& lines) {
  // The source is handed straight to the encoder node, so ending the node is the only clean-up
  // here.
  std::unique_ptr<RstRead, RstEnd> node(
      make(source(bilevel(width, static_cast<uint32_t>(lines.size())), lines)));
  std::vector<uint8_t> out, buf(node->line_bytes());
  // Coded lines differ in length, so only the n bytes that a read returns are kept. The buffer has
  // the node's line_bytes, and a return of 0 ends the data.
  for (unsigned n; (n = node->read(buf.data())) != 0;)
    out.insert(out.end(), buf.begin(), buf.begin() + n);
  return out;
}

std::vector<uint8_t> mmr(uint32_t width, const Lines& lines) {
  return encode([](RstRead* in) { return RstEncodeMMR::create(in); }, width, lines);
}

Lines slice(const Lines& lines, size_t from, size_t n) {
  return Lines(lines.begin() + from, lines.begin() + from + n);
}

std::vector<uint8_t> reversed(std::vector<uint8_t> b) {
  for (uint8_t& v : b) v = kRstBitReverseTable[v];
  return b;
}

constexpr uint32_t kNewSubfileType = 254, kWidth = 256, kLength = 257, kCompression = 259,
                   kPhotometric = 262, kFillOrder = 266, kStripOffsets = 273, kRowsPerStrip = 278,
                   kStripByteCounts = 279, kXResolution = 282;

enum class Kind { kRaw, kEncode, kCode, kNone };

// `code` and `text` are compared only for kNone. The other kinds expect a last error of 1, meaning
// that nothing was reported.
struct ChoiceCase {
  const char* name;
  int32_t encode_type;
  bool coded_reader;
  int option;  // encode type of RstWriteTIFFOption, -1 none
  Kind kind;
  int code;
  const char* text;
};

TEST(RstWriteTIFFTest, CreateChoosesTheWriterByLinkAndOption) {
  // A raw link goes to the raw or the encoding writer according to the option, and a link that is
  // already coded goes to the copying writer. The raw lines of a coded reader are copied too,
  // although their encode type is also 0.
  const ChoiceCase cases[] = {
      {"raw, no option", 0, false, -1, Kind::kRaw, 1, ""},
      {"raw, uncompressed", 0, false, 0, Kind::kRaw, 1, ""},
      {"raw, MMR", 0, false, 3, Kind::kEncode, 1, ""},
      {"raw, MH", 0, false, 1, Kind::kEncode, 1, ""},
      {"raw, PackBits", 0, false, 10, Kind::kEncode, 1, ""},
      {"coded reader", 0, true, 0, Kind::kCode, 1, ""},
      {"run lengths, MMR", 15, false, 3, Kind::kEncode, 1, ""},
      {"run lengths, uncompressed", 15, false, 0, Kind::kNone, -3,
       "RstWriteTIFF::create() - link's encode type is invalid."},
      {"run lengths, no option", 15, false, -1, Kind::kNone, -3,
       "RstWriteTIFF::create() - link's encode type is invalid."},
      {"MMR data", 3, false, 3, Kind::kCode, 1, ""},
      {"MMR data, no option", 3, false, -1, Kind::kNone, -2, "RstWriteTIFFCode::create()"},
      {"raw bilevel, JPEG", 0, false, 4, Kind::kNone, -3, "RstEncodeAndWriteTIFF::create()"},
      {"raw, JBIG T.85", 0, false, 6, Kind::kEncode, 1, ""},
      {"raw bilevel, JBIG T.43", 0, false, 7, Kind::kNone, -3, "RstEncodeAndWriteTIFF::create()"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    MemoryOutputStorage out;
    const uint8_t data[64] = {};
    ByteArrayInputStorage in(data, sizeof data);
    RstTestLog log;
    // The source that claims to hold MMR data gets no lines, because this test only calls create
    // and never writes.
    RstRead* link = c.coded_reader
                        ? RstReadCode::create(&in, bilevel(16, 32), false)
                        : source(bilevel(16, 32, RstColorType::gray_reverse(), c.encode_type),
                                 c.encode_type == 3 ? Lines{} : bilevel_lines(16, 32, 1), &log);
    // Owns the link until create has succeeded. After that the writer ends it, so it is let go
    // below to avoid ending it twice.
    std::unique_ptr<RstRead, RstEnd> keep(link);
    std::unique_ptr<RstWriteTIFFOption> option;
    if (c.option >= 0) option = std::make_unique<RstWriteTIFFOption>(200, 200, c.option);
    std::unique_ptr<RstWrite, RstEnd> w(RstWriteTIFF::create(link, &out, option.get()));
    if (w) keep.release();
    switch (c.kind) {
      case Kind::kRaw:
        // A dynamic_cast of null gives null, so this check also fails when create returned
        // nothing.
        EXPECT_NE(dynamic_cast<RstWriteTIFFRaw*>(w.get()), nullptr);
        break;
      case Kind::kEncode:
        EXPECT_NE(dynamic_cast<RstEncodeAndWriteTIFF*>(w.get()), nullptr);
        break;
      case Kind::kCode:
        EXPECT_NE(dynamic_cast<RstWriteTIFFCode*>(w.get()), nullptr);
        break;
      case Kind::kNone:
        EXPECT_EQ(w, nullptr);
        EXPECT_TRUE(reports.has_error(c.code, c.text));
        EXPECT_EQ(log.count("source", "deleted"), 0);  // the link stays the caller's
        break;
    }
    if (c.kind != Kind::kNone) {
      EXPECT_EQ(reports.last_error(), 1);
    }
  }
}

TEST(RstWriteTIFFTest, BadTargetsAndMixedRasterPagesAreRefused) {
  RstTestReportScope reports;
  MemoryOutputStorage closed;
  closed.close();
  // One link serves all the refused calls, because a create that fails leaves it with its caller.
  std::unique_ptr<RstRead, RstEnd> link(source(bilevel(8, 1), {{0}}));
  // The cast picks the overload, since a bare nullptr would fit both the storage and the manager
  // form.
  EXPECT_EQ(RstWriteTIFF::create(link.get(), static_cast<OutputStorage*>(nullptr), nullptr),
            nullptr);
  EXPECT_EQ(RstWriteTIFF::create(link.get(), &closed, nullptr), nullptr);
  EXPECT_EQ(RstWriteTIFF::create(nullptr, &closed, nullptr), nullptr);
  EXPECT_EQ(RstWriteTIFF::create(link.get(), static_cast<RstWriteTIFFMultiPageManager*>(nullptr),
                                 nullptr),
            nullptr);
  // One report for each of the four refused calls.
  EXPECT_EQ(reports.errors().size(), 4u);
  EXPECT_TRUE(reports.has_error(-2, "RstWriteTIFF::create()"));
  // Without a registered page writer, mixed raster content pages are refused.
  RstWriteTIFF::register_mrc_writer(nullptr);
  // This storage is open, so the refusal that follows is due to the kind of page and not to the
  // target.
  MemoryOutputStorage out;
  const RstWriteTIFFMRCOption mrc(0, 300, 300, 0, nullptr, nullptr, nullptr, 2, 2);
  EXPECT_EQ(RstWriteTIFF::create(link.get(), &out, &mrc), nullptr);
  EXPECT_TRUE(reports.has_error(
      -50, "RstWriteTIFF::create() - mixed raster content pages are not supported."));
  // The registration is shared by the whole process, so the writer that was there before is put
  // back for the tests that follow.
  RstWriteTIFF::register_mrc_writer(&RstWriteTIFFMRC::page_writer_maker());
}

// A page writer registered from above: create hands it the mixed raster
// content pages, with the caller's link and target, and passes its answer on.
struct RegisteredPageWriter {
  // The registered maker consists of plain function pointers without a context argument, so what
  // they were called with has to be kept in static members.
  static inline RstRead* link = nullptr;
  static inline OutputStorage* storage = nullptr;
  static inline RstWriteTIFFMultiPageManager* manager = nullptr;
  static inline int calls = 0;

  static RstWrite* to_storage(RstRead* l, OutputStorage* s, const RstWriteTIFFOption*) {
    ++calls;
    link = l;
    storage = s;
    // Null without a report: the test can then see that create passes the answer on and adds no
    // -50 of its own.
    return nullptr;
  }
  static RstWrite* to_manager(RstRead* l, RstWriteTIFFMultiPageManager* m,
                              const RstWriteTIFFOption*) {
    ++calls;
    link = l;
    manager = m;
    return nullptr;
  }
};

TEST(RstWriteTIFFTest, MixedRasterPagesGoToTheRegisteredWriterUntilItIsTakenBack) {
  RstTestReportScope reports;
  // Static, so that the address given to the registration outlives this test.
  static constexpr RstWriteTIFF::PageWriterMaker kMaker{&RegisteredPageWriter::to_storage,
                                                        &RegisteredPageWriter::to_manager};
  RstWriteTIFF::register_mrc_writer(&kMaker);
  std::unique_ptr<RstRead, RstEnd> link(source(bilevel(8, 1), {{0}}));
  const RstWriteTIFFMRCOption mrc(0, 300, 300, 0, nullptr, nullptr, nullptr, 2, 2);
  MemoryOutputStorage out;
  EXPECT_EQ(RstWriteTIFF::create(link.get(), &out, &mrc), nullptr);
  EXPECT_EQ(RegisteredPageWriter::calls, 1);
  EXPECT_EQ(RegisteredPageWriter::link, link.get());
  EXPECT_EQ(RegisteredPageWriter::storage, &out);
  // The manager form of create has to reach the second function, to_manager, with the same
  // manager.
  std::unique_ptr<RstWriteTIFFMultiPageManager> manager(
      RstWriteTIFFMultiPageManager::create(&out, 1, 0x4949));
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(RstWriteTIFF::create(link.get(), manager.get(), &mrc), nullptr);
  EXPECT_EQ(RegisteredPageWriter::calls, 2);
  EXPECT_EQ(RegisteredPageWriter::manager, manager.get());
  EXPECT_FALSE(reports.has_error(
      -50, "RstWriteTIFF::create() - mixed raster content pages are not supported."));

  RstWriteTIFF::register_mrc_writer(nullptr);
  EXPECT_EQ(RstWriteTIFF::create(link.get(), &out, &mrc), nullptr);
  // Still 2: once the registration is taken back, the old functions are no longer called.
  EXPECT_EQ(RegisteredPageWriter::calls, 2);
  EXPECT_TRUE(reports.has_error(
      -50, "RstWriteTIFF::create() - mixed raster content pages are not supported."));
  // The library's own MRC page writer again, as rst_register_formats left it.
  RstWriteTIFF::register_mrc_writer(&RstWriteTIFFMRC::page_writer_maker());
}

TEST(RstWriteTIFFTest, AnMMRPageIntoAFile) {
  RstTestTempDir dir;
  const uint32_t w = 2480, h = 3508;
  RstHeader header = bilevel(w, h);
  const Lines lines = RstTestSource::pattern_lines(header, 5);
  FileOutputStorage out;
  ASSERT_TRUE(out.open(dir.path("page.tif")));
  // Rows per strip is left at 0, which puts the whole page into a single strip. The written
  // RowsPerStrip is then the page height, 3508.
  const RstWriteTIFFOption option(300, 300, 3);
  ASSERT_TRUE(run(RstWriteTIFF::create(source(header, lines), &out, &option)));
  EXPECT_FALSE(out.fail());
  out.close();
  const std::vector<uint8_t> bytes = RstTestTempDir::read_file(dir.path("page.tif"));
  const TiffReadBack f = parse(bytes);
  // The header holds the byte order mark, the number 42 and the offset of the first IFD, 8, as a
  // little-endian 32-bit value.
  EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 8),
            (std::vector<uint8_t>{'I', 'I', 42, 0, 8, 0, 0, 0}));
  ASSERT_EQ(f.pages.size(), 1u);
  const auto& d = f.pages[0];
  EXPECT_EQ(d.value(kCompression), 4u);
  EXPECT_EQ(d.value(kNewSubfileType), 0u);
  EXPECT_EQ(d.value(kWidth), w);
  EXPECT_EQ(d.value(kLength), h);
  EXPECT_EQ(d.value(kRowsPerStrip), h);
  EXPECT_EQ(d.value(kPhotometric), 0u);
  EXPECT_EQ(d.value(kXResolution), 300u);
  EXPECT_EQ(d.next, 0u);
  ASSERT_EQ(d.values(kStripOffsets).size(), 1u);
  // The strip follows the IFD's values and ends the file.
  EXPECT_GT(d.value(kStripOffsets), d.next_position);
  // The strip ends exactly at the end of the file, so nothing is written after the image data.
  EXPECT_EQ(d.value(kStripOffsets) + d.value(kStripByteCounts), bytes.size());
  EXPECT_EQ(f.strips(0)[0], mmr(w, lines));
}

TEST(RstWriteTIFFTest, AGrayLinkIsInvertedForCCITT) {
  const Lines lines = bilevel_lines(40, 20, 2);
  Lines inverted = lines;
  // 40 pixels fill five whole bytes, so flipping whole bytes sets no stray bits past the width.
  for (auto& l : inverted) {
    for (auto& b : l) b = static_cast<uint8_t>(~b);
  }
  for (int encode_type : {1, 2, 3}) {
    SCOPED_TRACE(encode_type);
    const RstWriteTIFFOption option(200, 200, encode_type);
    MemoryOutputStorage gray_out, reverse_out;
    std::unique_ptr<RstWrite, RstEnd> w(RstWriteTIFF::create(
        source(bilevel(40, 20, RstColorType::gray()), inverted), &gray_out, &option));
    ASSERT_NE(w, nullptr);
    // The link is Gray, but the writer already describes the image as the file stores it, with 0
    // for white.
    EXPECT_EQ(RstHeader(*w).color_type, RstColorType::gray_reverse());
    while (w->write() != 0) {
    }
    w.reset();
    ASSERT_TRUE(run(RstWriteTIFF::create(source(bilevel(40, 20), lines), &reverse_out, &option)));
    // The inverted page read as Gray and the plain page read as GrayReverse show the same picture,
    // so both files have to match byte for byte, header and IFD included.
    EXPECT_EQ(bytes_of(gray_out), bytes_of(reverse_out));
  }
}

TEST(RstWriteTIFFTest, ARawLinkWithoutOptionIsWrittenUncompressed) {
  const RstHeader header(5, 3, 8, 3, RstEncodeType::kRaw, RstColorType::rgb());
  const Lines lines = RstTestSource::pattern_lines(header, 9);
  MemoryOutputStorage out;
  ASSERT_TRUE(run(RstWriteTIFF::create(source(header, lines), &out, nullptr)));
  const TiffReadBack f = parse(bytes_of(out));
  ASSERT_EQ(f.pages.size(), 1u);
  EXPECT_EQ(f.pages[0].value(kCompression), 1u);
  // With no option, the resolution comes from the writer's own preset of 200 by 200.
  EXPECT_EQ(f.pages[0].value(kXResolution), 200u);
  EXPECT_EQ(f.pages[0].value(kPhotometric), 2u);
  // Five pixels of three 8-bit samples make 15 bytes a line, and three lines make 45.
  EXPECT_EQ(f.pages[0].value(kStripByteCounts), 45u);
  std::vector<uint8_t> all;
  for (const auto& l : lines) all.insert(all.end(), l.begin(), l.end());
  EXPECT_EQ(f.strips(0)[0], all);
}

struct StripCase {
  int encode_type;
  uint32_t rows_per_strip;
  uint32_t fill_order;
};

TEST(RstWriteTIFFTest, EachStripIsCodedOnItsOwn) {
  // Covers one strip for the page (rows per strip 0), several strips with a shorter last one, and
  // a strip for every row, with both fill orders for MMR and raw data.
  const StripCase cases[] = {{3, 64, 1}, {3, 64, 2},  {3, 0, 2}, {0, 64, 1},
                             {0, 64, 2}, {10, 30, 1}, {1, 1, 1}};
  const uint32_t width = 77, height = 100;
  const Lines lines = bilevel_lines(width, height, 3);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << c.encode_type << " " << c.rows_per_strip << " " << c.fill_order);
    RstWriteTIFFOption option(200, 200, c.encode_type, c.rows_per_strip);
    option.fill_order = c.fill_order;
    MemoryOutputStorage out;
    ASSERT_TRUE(run(RstWriteTIFF::create(source(bilevel(width, height), lines), &out, &option)));
    const TiffReadBack f = parse(bytes_of(out));
    ASSERT_EQ(f.pages.size(), 1u);
    const uint32_t rows = c.rows_per_strip == 0 ? height : c.rows_per_strip;
    // Rounded up: 100 rows in strips of 30 give (100 + 29) / 30 = 4 strips.
    const size_t n = (height + rows - 1) / rows;
    EXPECT_EQ(f.pages[0].values(kStripOffsets).size(), n);
    EXPECT_EQ(f.pages[0].values(kStripByteCounts).size(), n);
    EXPECT_EQ(f.pages[0].value(kFillOrder), c.fill_order);
    const auto strips = f.strips(0);
    ASSERT_EQ(strips.size(), n);
    for (size_t i = 0; i < n; ++i) {
      SCOPED_TRACE(i);
      // The last strip takes what is left: at i = 3 with 30 rows a strip, 100 - 90 = 10 rows.
      const Lines part = slice(lines, i * rows, std::min<size_t>(rows, height - i * rows));
      std::vector<uint8_t> expected;
      if (c.encode_type == 3) {
        // Coded by a fresh encoder for this strip's rows alone. A writer that carried its
        // reference line over from the strip before would give other bytes.
        expected = mmr(width, part);
      } else if (c.encode_type == 10) {
        expected = encode([](RstRead* in) { return RstPackBits::create(in); }, width, part);
      } else if (c.encode_type == 1) {
        // The bytes are compared exactly, so these flags have to agree with the ones the writer
        // chooses when no MH coding option is given.
        const RstMHOption mh(true, false, true, false, false);
        expected = encode([&mh](RstRead* in) { return RstEncodeMH::create(in, &mh); }, width, part);
      } else {
        for (const auto& l : part) expected.insert(expected.end(), l.begin(), l.end());
      }
      // Fill order 2 reverses the bits of the finished code and does not change the coding itself.
      EXPECT_EQ(strips[i], c.fill_order == 2 ? reversed(expected) : expected);
    }
  }
}

struct KCase {
  uint32_t dpi;
  uint32_t unit;
  int K;
};

TEST(RstWriteTIFFTest, TwoDimensionalT4TakesKFromTheVerticalResolution) {
  // Unit 2 is the inch and unit 3 the centimetre. 39 per centimetre is about 99 per inch and still
  // gives 2, while 40 is about 102 and gives 4. With unit 1, which names no unit, 100 gives 4
  // although 100 per inch gives 2.
  const KCase cases[] = {{100, 2, 2}, {200, 2, 4}, {100, 1, 4}, {39, 3, 2}, {40, 3, 4}};
  const Lines lines = bilevel_lines(50, 12, 4);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dpi << " " << c.unit);
    RstWriteTIFFOption option(c.dpi, c.dpi, 2);
    option.resolution_unit = c.unit;
    MemoryOutputStorage out;
    ASSERT_TRUE(run(RstWriteTIFF::create(source(bilevel(50, 12), lines), &out, &option)));
    // K decides how often a line is coded one-dimensionally, so a wrong K changes the strip's
    // bytes and fails the comparison.
    const RstMROption mr(true, false, false, false, c.K);
    EXPECT_EQ(parse(bytes_of(out)).strips(0)[0],
              encode([&mr](RstRead* in) { return RstEncodeMR::create(in, &mr); }, 50, lines));
  }
}

TEST(RstWriteTIFFTest, CodedDataIsCopiedAsItComes) {
  const Lines lines = bilevel_lines(64, 40, 6);
  const std::vector<uint8_t> code = mmr(64, lines);
  for (uint32_t fill_order : {1u, 2u}) {
    SCOPED_TRACE(fill_order);
    RstWriteTIFFOption option(200, 200, 3);
    option.fill_order = fill_order;
    MemoryOutputStorage out;
    ASSERT_TRUE(run(
        RstWriteTIFF::create(RstEncodeMMR::create(source(bilevel(64, 40), lines)), &out, &option)));
    const TiffReadBack f = parse(bytes_of(out));
    EXPECT_EQ(f.pages[0].value(kCompression), 4u);
    // The bytes are the same for both fill orders: data that arrives coded is not bit-reversed on
    // the way, even when the option says 2.
    EXPECT_EQ(f.strips(0)[0], code);
  }
}

TEST(RstWriteTIFFTest, RawBytesOfACodedReaderAreCutByTheStripSizes) {
  std::vector<uint8_t> data(6 * 10);
  // The 60 bytes all differ, so a strip cut at the wrong place or stored out of order cannot go
  // unnoticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7);
  ByteArrayInputStorage in(data.data(), static_cast<int64_t>(data.size()));
  const RstWriteTIFFOption option(200, 200, 0, 4);
  MemoryOutputStorage out;
  ASSERT_TRUE(run(RstWriteTIFF::create(
      RstReadCode::create(&in, RstHeader(6, 10, 8, 1, RstEncodeType::kRaw, RstColorType::gray()),
                          false),
      &out, &option)));
  const TiffReadBack f = parse(bytes_of(out));
  // Lines of 6 bytes in strips of 4 rows give 24 bytes twice, and the last 2 rows give 12.
  EXPECT_EQ(f.pages[0].values(kStripByteCounts), (std::vector<uint32_t>{24, 24, 12}));
  std::vector<uint8_t> all;
  for (const auto& s : f.strips(0)) all.insert(all.end(), s.begin(), s.end());
  EXPECT_EQ(all, data);
}

TEST(RstWriteTIFFTest, AnLZWOptionFailsAtTheFirstWrite) {
  RstTestReportScope reports;
  RstWriteTIFFOption option(200, 200, 3);
  // Compression 5 is LZW. It is set after the preset because no encode type accepted by the
  // constructor leads to it.
  option.set_compression(5);
  MemoryOutputStorage out;
  std::unique_ptr<RstWrite, RstEnd> w(
      RstWriteTIFF::create(source(bilevel(16, 4), bilevel_lines(16, 4, 1)), &out, &option));
  ASSERT_NE(w, nullptr);
  EXPECT_GT(out.size(), 8);  // header and IFD are written by create
  // create has returned a writer although no encoder exists for this compression. The failure
  // shows only when the first strip is to be written.
  EXPECT_EQ(w->write(), 0);
  EXPECT_TRUE(reports.has_error(-50, "RstEncodeAndWriteTIFF::create_encoder()"));
  EXPECT_EQ(w->status(), -50);
}

TEST(RstWriteTIFFTest, SubSamplingIsRefusedForNonJPEG) {
  RstTestReportScope reports;
  RstWriteTIFFOption option(200, 200, 3);
  option.ycbcr_subsampling = {2, 1};
  // valid_option also asks for the image's size, which a bare preset lacks, so this copy gets the
  // size of the link used below. It fails for the sub-sampling alone.
  RstWriteTIFFOption sized(option);
  sized.image_width = 16;
  sized.image_length = 4;
  int code = 0;
  std::string message;
  EXPECT_FALSE(RstWriteTIFF::valid_option(sized, code, &message));
  EXPECT_EQ(code, -50);
  EXPECT_EQ(message, "RstWriteTIFF::valid_option() - not supported sub-sampling for non-jpeg.");
  MemoryOutputStorage out;
  std::unique_ptr<RstRead, RstEnd> link(source(bilevel(16, 4), bilevel_lines(16, 4, 1)));
  EXPECT_EQ(RstWriteTIFF::create(link.get(), &out, &option), nullptr);
  // create reports the same text that valid_option returned, so the caller learns the reason
  // either way.
  EXPECT_TRUE(reports.has_error(-50, message));
}

struct OptionCheckCase {
  const char* name;
  std::function<void(RstWriteTIFFOption&)> change;
  int code;
  const char* reason;
};

TEST(RstWriteTIFFTest, ValidOptionNamesTheFirstFault) {
  const OptionCheckCase cases[] = {
      {"fine", [](RstWriteTIFFOption&) {}, 1, ""},
      {"tiled",
       [](RstWriteTIFFOption& o) {
         o.tile_width = 16;
         o.tile_length = 16;
       },
       -50, "tiling is not supported."},
      {"G3 uncompressed",
       [](RstWriteTIFFOption& o) {
         // In both T4Options and T6Options, bit 1 (value 2) stands for uncompressed mode.
         o.set_compression(3);
         o.t4_options = 2;
       },
       -50, "not supported UncompressedMode in G3 or G4 compression."},
      {"G4 uncompressed", [](RstWriteTIFFOption& o) { o.t6_options = 2; }, -50,
       "not supported UncompressedMode in G3 or G4 compression."},
      {"three sub-sampling values",
       [](RstWriteTIFFOption& o) {
         o.ycbcr_subsampling = {1, 1, 1};
       },
       -2, "sub-sampling's size is illegal."},
      {"no length", [](RstWriteTIFFOption& o) { o.image_length = 0; }, -2, "invalid parameters."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    // Starts as a valid 16 by 16 MMR page, and the case then spoils one thing, so the message
    // names that fault.
    RstWriteTIFFOption option(200, 200, 3);
    option.image_width = 16;
    option.image_length = 16;
    c.change(option);
    int code = 0;
    std::string message;
    // A code of 1 goes with a true result and an empty message.
    EXPECT_EQ(RstWriteTIFF::valid_option(option, code, &message), c.code == 1);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(message,
              c.code == 1 ? "" : std::string("RstWriteTIFF::valid_option() - ") + c.reason);
  }
}

struct SubfileCase {
  unsigned expected_pages;
  uint32_t given;
  uint32_t written;
};

TEST(RstWriteTIFFTest, NewSubfileTypeFollowsTheExpectedPageCount) {
  // With exactly one expected page the multi-page bit (2) is dropped: 3 becomes 1 and 2 becomes 0.
  // With no limit or with two pages bit 0 is dropped instead: 3 becomes 2 and 1 becomes 0.
  const SubfileCase cases[] = {{0, 3, 2}, {1, 3, 1}, {2, 1, 0}, {0, 0, 0}, {1, 2, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.expected_pages << " " << c.given);
    MemoryOutputStorage out;
    {
      // The manager goes at the end of this block, before the file is parsed, so whatever it still
      // has to write is in the bytes.
      std::unique_ptr<RstWriteTIFFMultiPageManager> m(
          RstWriteTIFFMultiPageManager::create(&out, c.expected_pages, 0x4949));
      RstWriteTIFFOption option(200, 200, 3);
      option.new_subfile_type = c.given;
      ASSERT_TRUE(run(RstWriteTIFF::create(source(bilevel(8, 2), {{1}, {2}}), m.get(), &option)));
    }
    EXPECT_EQ(parse(bytes_of(out)).pages[0].value(kNewSubfileType), c.written);
  }
}

TEST(RstWriteTIFFTest, ThreePagesOnOneManager) {
  for (int order : {0x4949, 0x4D4D}) {
    SCOPED_TRACE(order);
    MemoryOutputStorage out;
    std::vector<Lines> pages;
    {
      std::unique_ptr<RstWriteTIFFMultiPageManager> m(
          RstWriteTIFFMultiPageManager::create(&out, 3, static_cast<unsigned short>(order)));
      for (uint32_t p = 0; p < 3; ++p) {
        // Every page has its own size and seed, so a link that led to the wrong page would be seen
        // in its strip.
        pages.push_back(bilevel_lines(33 + p, 20 + p, p));
        // The middle page is uncompressed and the outer ones are MMR, which puts two kinds of page
        // writer on one manager.
        RstWriteTIFFOption option(200, 200, p == 1 ? 0 : 3);
        option.new_subfile_type = 2;  // page of a multi-page image
        ASSERT_TRUE(run(
            RstWriteTIFF::create(source(bilevel(33 + p, 20 + p), pages.back()), m.get(), &option)));
      }
      EXPECT_EQ(m->page_count(), 3u);
    }
    const TiffReadBack f = parse(bytes_of(out));
    EXPECT_EQ(f.little_endian, order == 0x4949);
    ASSERT_EQ(f.pages.size(), 3u);
    for (uint32_t p = 0; p < 3; ++p) {
      SCOPED_TRACE(p);
      // The strip before a page can end at an odd offset, and the manager's pad byte has to make
      // up for it.
      EXPECT_EQ(f.pages[p].offset % 2, 0u);
      EXPECT_EQ(f.pages[p].value(kNewSubfileType), 2u);
      std::vector<uint8_t> expected;
      if (p == 1) {
        for (const auto& l : pages[p]) expected.insert(expected.end(), l.begin(), l.end());
      } else {
        expected = mmr(33 + p, pages[p]);
      }
      EXPECT_EQ(f.strips(p)[0], expected);
    }
  }
}

TEST(RstWriteTIFFTest, EndDeletesTheChainAndLeavesTheStorageOpen) {
  RstTestLog log;
  MemoryOutputStorage out;
  // Five lines with two rows a strip make three strips, the last with one row, so the chain has
  // also gone through strip changes before it is ended.
  const RstWriteTIFFOption option(200, 200, 3, 2);
  RstWrite* w =
      RstWriteTIFF::create(source(bilevel(8, 5), {{1}, {2}, {3}, {4}, {5}}, &log), &out, &option);
  ASSERT_NE(w, nullptr);
  while (w->write() != 0) {
  }
  w->end();
  EXPECT_EQ(log.count("source", "deleted"), 1);
  // The storage belongs to the caller, and ending the writer must not leave it failed.
  EXPECT_FALSE(out.fail());
}

// A failing page of a multi-page file: the file keeps the pages before it
// and is chained as if it had never been started.
enum class Failure { kStorageFull, kEndedEarly, kInputShort };

TEST(RstWriteTIFFTest, AFailingPageLeavesTheEarlierPagesAValidFile) {
  // The pages break off in three ways: the storage runs out, the caller ends the writer before the
  // last line, or the input has fewer lines than its header promises.
  for (Failure failure : {Failure::kStorageFull, Failure::kEndedEarly, Failure::kInputShort}) {
    for (int encode_type : {0, 3}) {
      SCOPED_TRACE(testing::Message() << static_cast<int>(failure) << " " << encode_type);
      RstTestReportScope reports;
      // The first page's raw lines take 8 * 30 = 240 bytes and fit into 2000. The second page's
      // need 8 * 300 = 2400, so the storage fills up while they are written.
      std::vector<uint8_t> buffer(failure == Failure::kStorageFull ? 2000 : 100000);
      ByteArrayOutputStorage out(buffer.data(), static_cast<int64_t>(buffer.size()));
      const Lines first = bilevel_lines(64, 30, 8);
      {
        std::unique_ptr<RstWriteTIFFMultiPageManager> m(
            RstWriteTIFFMultiPageManager::create(&out, 0, 0x4949));
        const RstWriteTIFFOption option(200, 200, encode_type);
        ASSERT_TRUE(run(RstWriteTIFF::create(source(bilevel(64, 30), first), m.get(), &option)));
        Lines second = bilevel_lines(64, 300, 9);
        // The header still announces 300 lines, but only 100 are there to read.
        if (failure == Failure::kInputShort) second.resize(100);
        std::unique_ptr<RstWrite, RstEnd> w(
            RstWriteTIFF::create(source(bilevel(64, 300), second), m.get(), &option));
        ASSERT_NE(w, nullptr);
        int steps = 0;
        // Steps are counted only for kEndedEarly, since && stops before the increment otherwise.
        // The loop then ends after the third successful write, with most of the page unwritten.
        while (w->write() != 0 && !(failure == Failure::kEndedEarly && ++steps == 3)) {
        }
        // The CCITT encoders code lines an input does not deliver as white,
        // with a warning: such a page is complete.
        const bool white_filled = failure == Failure::kInputShort && encode_type == 3;
        // A writer that was simply stopped has seen no error, so its status says nothing about the
        // failure and is not checked.
        if (failure != Failure::kEndedEarly) {
          EXPECT_EQ(w->status() <= 0, !white_filled);
        }
        // The failed writer has to be ended before the next page begins, as only then is the link
        // to its page taken back.
        w.reset();
        // The page after a failed one is linked again from the last good page.
        if (failure == Failure::kInputShort) {
          ASSERT_TRUE(run(RstWriteTIFF::create(source(bilevel(64, 30), first), m.get(), &option)));
        }
      }
      // Cuts the unused rest of the buffer off, so that only what was written is parsed.
      buffer.resize(static_cast<size_t>(out.size()));
      const TiffReadBack f = parse(buffer);
      const bool white_filled = failure == Failure::kInputShort && encode_type == 3;
      // Short input leaves the first and the added page, plus the second page when MMR filled it
      // with white. In the other two cases only the first page is left.
      ASSERT_EQ(f.pages.size(), failure == Failure::kInputShort ? (white_filled ? 3u : 2u) : 1u);
      std::vector<uint8_t> expected;
      if (encode_type == 3) {
        expected = mmr(64, first);
      } else {
        for (const auto& l : first) expected.insert(expected.end(), l.begin(), l.end());
      }
      EXPECT_EQ(f.strips(0)[0], expected);
      // The added page has the same lines as the first. Where no page was added, the last page is
      // the first one again.
      EXPECT_EQ(f.strips(f.pages.size() - 1)[0], expected);
    }
  }
}

TEST(RstWriteTIFFTest, ASinglePageWriterReleasesItsOwnManager) {
  // Under the default observer too: nothing is thrown by ending a writer
  // whose page failed.
  std::vector<uint8_t> buffer(600);
  ByteArrayOutputStorage out(buffer.data(), static_cast<int64_t>(buffer.size()));
  const RstWriteTIFFOption option(200, 200, 0);
  std::unique_ptr<RstWrite, RstEnd> w(
      RstWriteTIFF::create(source(bilevel(64, 300), bilevel_lines(64, 300, 1)), &out, &option));
  ASSERT_NE(w, nullptr);
  // No report scope is set up here, so the failed write is thrown out of this loop.
  EXPECT_ANY_THROW({
    while (w->write() != 0) {
    }
  });
  // Ending the writer also releases the manager it made for itself. Since this can happen in a
  // destructor, a failed page must not raise a second exception.
  EXPECT_NO_THROW(w.reset());
}

}  // namespace

namespace {

// The lines of a JBIG strip read back through our readers.
Lines read_jbig_strip(const std::vector<uint8_t>& strip, bool t43, RstHeader* header = nullptr) {
  // T.43 and T.85 strips need different readers. `header` is optional and receives what the reader
  // found in the strip.
  const auto r = t43 ? jbig_node_testing::read_t43(strip) : jbig_node_testing::read_t85(strip);
  EXPECT_TRUE(r.made);
  if (header) *header = r.header;
  return r.lines;
}

// Numbers in a JBIG header have their most significant byte first, whatever the byte order of the
// TIFF file around it.
uint32_t be32_at(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

TEST(RstWriteTIFFJbigTest, T85StripsTakeTheGivenOptionOrTheDefaults) {
  const uint32_t width = 50, height = 90;
  const Lines lines = bilevel_lines(width, height, 5);
  const RstEncodeJBIGT85Option given(16, 0, 0x48);
  // The first round passes no coding option, so the writer's defaults are seen. The second passes
  // its own values, which have to turn up in the strip's header.
  for (const RstEncodeJBIGT85Option* coding :
       {static_cast<const RstEncodeJBIGT85Option*>(nullptr), &given}) {
    SCOPED_TRACE(coding ? "given" : "defaults");
    RstWriteTIFFOption option(200, 200, 6, 64, coding);
    MemoryOutputStorage out;
    ASSERT_TRUE(run(RstWriteTIFF::create(source(bilevel(width, height), lines), &out, &option)));
    const TiffReadBack f = parse(bytes_of(out));
    ASSERT_EQ(f.pages.size(), 1u);
    EXPECT_EQ(f.pages[0].value(kCompression), 9u);
    const auto strips = f.strips(0);
    // 90 rows in strips of 64 give one of 64 and one of 26.
    ASSERT_EQ(strips.size(), 2u);
    Lines back;
    for (const auto& strip : strips) {
      // The JBIG header is 20 bytes long, and the two checks below read inside it.
      ASSERT_GE(strip.size(), 20u);
      // Bytes 12 to 15 hold the number of lines in a stripe, and byte 19 holds the option bits.
      EXPECT_EQ(be32_at(strip, 12), coding ? 16u : 128u);
      EXPECT_EQ(strip[19], coding ? 0x48 : 0x00);
      const Lines part = read_jbig_strip(strip, false);
      back.insert(back.end(), part.begin(), part.end());
    }
    // Strips are decoded one by one and joined, so a strip that depended on the one before it
    // would not give the page back.
    EXPECT_EQ(back, lines);
  }
}

TEST(RstWriteTIFFJbigTest, GrayOrientationFollowsTheCoding) {
  const uint32_t width = 24, height = 10;
  // A Gray bilevel page is inverted for T.85, whose 1 is black.
  const Lines lines = bilevel_lines(width, height, 6);
  RstWriteTIFFOption t85(200, 200, 6);
  MemoryOutputStorage out;
  ASSERT_TRUE(run(RstWriteTIFF::create(source(bilevel(width, height, RstColorType::gray()), lines),
                                       &out, &t85)));
  const TiffReadBack f = parse(bytes_of(out));
  // The file says WhiteIsZero, in line with the inverted samples and not with the Gray link.
  EXPECT_EQ(f.pages[0].value(kPhotometric), 0u);
  Lines inverted = lines;
  for (auto& l : inverted) {
    for (auto& b : l) b = static_cast<uint8_t>(~b);
  }
  EXPECT_EQ(read_jbig_strip(f.strips(0)[0], false), inverted);

  // An 8-bit GrayReverse page is inverted for T.43, which codes 0 as black.
  Lines grey(height, std::vector<uint8_t>(width));
  for (uint32_t y = 0; y < height; ++y) {
    // The largest value is 23 * 10 + 9 = 239, so the ramp fits into a byte without wrapping.
    for (uint32_t x = 0; x < width; ++x) grey[y][x] = static_cast<uint8_t>(x * 10 + y);
  }
  RstWriteTIFFOption t43(200, 200, 7);
  MemoryOutputStorage out43;
  const RstHeader reverse(width, height, 8, 1, RstEncodeType::kRaw, RstColorType::gray_reverse());
  ASSERT_TRUE(run(RstWriteTIFF::create(source(reverse, grey), &out43, &t43)));
  const TiffReadBack g = parse(bytes_of(out43));
  EXPECT_EQ(g.pages[0].value(kCompression), 10u);
  // The reverse of the bilevel case: the page is stored as BlackIsZero although the link was
  // GrayReverse.
  EXPECT_EQ(g.pages[0].value(kPhotometric), 1u);
  Lines flipped = grey;
  for (auto& l : flipped) {
    for (auto& b : l) b = static_cast<uint8_t>(~b);
  }
  EXPECT_EQ(read_jbig_strip(g.strips(0)[0], true), flipped);
}

}  // namespace
