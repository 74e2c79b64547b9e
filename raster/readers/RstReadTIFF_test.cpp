/*
 * Opens TIFF pages through RstReadTIFF and the RstReadRaster factory and compares the lines,
 * header fields and status reports with what each page should give. The pages are written by the
 * TIFF writer, put together from directory entries, or filled with strips coded by an outside
 * tool. Each file goes into a ByteArrayInputStorage, a reader is created on it, and its lines are
 * pulled to the end. Tests that look at reports open an RstTestReportScope before creating the
 * reader, so that it catches them. Some tests change settings shared by the whole process, the
 * reader switches and the mixed raster reader, and put them back before they end.
 */
#include "raster/readers/RstReadTIFF.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/MemoryOutputStorage.h"
#include "raster/core/RstStatus.h"
#include "raster/core/RstStatusCenter.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestSource.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstReadTIFFMRC.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/RstReadTIFFOneIFD.h"
#include "raster/tiff/RstWriteTIFF.h"
#include "raster/tiff/RstWriteTIFFOption.h"
#include "raster/tiff/testing/TiffReadBack.h"
#include "raster/tiff/testing/TiffTestRead.h"
#include "tests/interop/ToolRun.h"

namespace {

// The comma expression runs the registration while static objects are set up, before a test
// starts. The flag itself is not read; the mixed raster test relies on the registration having
// happened.
[[maybe_unused]] const bool kFormatsRegistered = (rst_register_formats(), true);

using Bytes = std::vector<uint8_t>;
using Rows = std::vector<Bytes>;

// Gives the same rows for the same seed, packed eight pixels to a byte. Rows 5 to 9, 25 to 29 and
// so on are blank, so that coders meet empty lines as well as busy ones. In the others the AND of
// two random numbers sets about one bit in four; it is symmetric, so the order in which the two
// calls run does not matter.
Rows random_rows(uint32_t width, uint32_t height, uint32_t seed) {
  std::mt19937 rng(seed);
  const uint32_t bytes = (width + 7) / 8;
  Rows rows(height, Bytes(bytes));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < bytes; ++x) {
      rows[y][x] = (y / 5) % 4 == 1 ? 0 : static_cast<uint8_t>(rng() & rng());
    }
    // The padding bits must be zero because the tests compare whole bytes. For width 9, 0xFF00 >>
    // 1 is 0x7F80, whose low byte 0x80 keeps the one pixel of the second byte; for width 7 the
    // mask is 0xFE.
    if (width % 8 != 0) rows[y][bytes - 1] &= static_cast<uint8_t>(0xFF00 >> (width % 8));
  }
  return rows;
}

// A bilevel page written by the TIFF writer with `option`, as file bytes.
Bytes write_page(uint32_t width, const Rows& rows, const RstWriteTIFFOption& option) {
  RstTestSource::Config config;
  config.header = RstHeader(width, static_cast<uint32_t>(rows.size()), 1, 1, RstEncodeType::kRaw,
                            RstColorType::gray_reverse());
  config.lines = rows;
  MemoryOutputStorage out;
  {
    // The inner scope ends the writer before the size of out is taken, so that whatever it does at
    // its end is part of the file.
    std::unique_ptr<RstWrite, RstEnd> w(
        RstWriteTIFF::create(RstTestSource::create(std::move(config)), &out, &option));
    // ASSERT_NE cannot be used in a function that returns a value, so a failed writer is recorded
    // here and empty bytes go back to the caller.
    EXPECT_NE(w, nullptr);
    if (!w) return {};
    // Each call writes a further piece of the page; 0 means there is nothing left.
    while (w->write() != 0) {
    }
  }
  Bytes b(static_cast<size_t>(out.size()));
  auto in = out.to_input();
  if (in && !b.empty()) in->read(b.data(), static_cast<int64_t>(b.size()));
  return b;
}

// One way of coding a page. CCITT RLE and T.4 1-D share encode type 1, and only the Compression
// set afterwards tells them apart.
struct Coding {
  const char* name;
  int encode_type;       // of the write option
  uint32_t compression;  // set on the option afterwards when not 0
};

// Writes the same pixels in every combination of width, coding, strip height, fill order and byte
// order, and expects raw lines equal to the input and no report at all, not even a warning.
TEST(RstReadTIFF, EveryLayoutTheWriterMakesReadsBackBitExactly) {
  const Coding codings[] = {{"none", 0, 0},     {"CCITT RLE", 1, 2}, {"T.4 1-D", 1, 0},
                            {"T.4 2-D", 2, 0},  {"T.6", 3, 0},       {"PackBits", 10, 0},
                            {"JBIG T.85", 6, 0}};
  // Counts the combinations to alternate between the two ways of creating a reader. The innermost
  // loop has two byte orders, so little-endian files go to RstReadTIFF and big-endian files to
  // RstReadRaster.
  int variant = 0;
  // Widths below, just under and just over a byte, one pixel short of the 1728 of a standard fax
  // line, and one of whole bytes (2480 is 310 bytes). With 70 rows, 64 rows per strip gives a full
  // strip and a short one of 6.
  for (uint32_t width : {1u, 7u, 9u, 1727u, 2480u}) {
    const Rows rows = random_rows(width, 70, width);
    for (const Coding& coding : codings) {
      for (uint32_t rows_per_strip : {0u, 1u, 64u}) {
        for (uint32_t fill_order : {1u, 2u}) {
          for (int order : {RstTIFFTypes::kLittleEndian, RstTIFFTypes::kBigEndian}) {
            SCOPED_TRACE(testing::Message()
                         << coding.name << ", width " << width << ", rows " << rows_per_strip
                         << ", fill order " << fill_order << ", order " << order);
            RstWriteTIFFOption option(200, 200, coding.encode_type, rows_per_strip);
            if (coding.compression != 0) option.set_compression(coding.compression);
            option.fill_order = fill_order;
            option.byte_order = order;
            const Bytes file = write_page(width, rows, option);
            ASSERT_FALSE(file.empty());
            ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
            RstTestReportScope reports;
            // Both roads in turn: the factory and the page reader.
            std::unique_ptr<RstRead, RstEnd> reader(++variant % 2 == 0
                                                        ? RstReadRaster::create(&storage, 1)
                                                        : RstReadTIFF::create(&storage, 1u));
            ASSERT_NE(reader, nullptr);
            const RstHeader h(*reader);
            // The reader hands out decoded lines, so its header says raw whatever coding the file
            // uses.
            EXPECT_EQ(h.encode_type, RstEncodeType::kRaw);
            EXPECT_EQ(h.color_type, RstColorType::gray_reverse());
            EXPECT_EQ(rst_test_read_all(reader.get()), rows);
            EXPECT_TRUE(reports.messages().empty());
          }
        }
      }
    }
  }
}

// A hand-made page: `entries` with the strip data `data` at the first
// block.
Bytes page_file(std::vector<TiffTestEntry> entries, const Bytes& data, bool big = false) {
  // The data goes in first because its offset has to be known before the directory is built. The
  // entries are a copy, so the caller's list stays as it was, but offsets (273) and byte counts
  // (279) it holds are replaced. With big set the file is written in MM order.
  TiffTestFile f(big);
  const uint32_t at = f.add_data(data);
  tiff_test_set(entries, {273, 4, {at}});
  tiff_test_set(entries, {279, 4, {static_cast<uint32_t>(data.size())}});
  f.add_ifd(entries);
  return f.bytes();
}

// Builds the entries of an 8-bit BlackIsZero page unless told otherwise. BitsPerSample (258) needs
// one value per sample, so 4 samples of 8 bits become {8, 8, 8, 8}. The strip entries are left for
// the caller to set.
std::vector<TiffTestEntry> gray_page(uint32_t width, uint32_t length, uint32_t bits = 8,
                                     uint32_t samples = 1, uint32_t photometric = 1) {
  std::vector<TiffTestEntry> e = tiff_test_page(0, width, length);
  tiff_test_set(e, {258, 3, std::vector<uint32_t>(samples, bits)});
  tiff_test_set(e, {262, 3, {photometric}});
  tiff_test_set(e, {277, 3, {samples}});
  return e;
}

// A page that must be refused: the changes are laid over a plain 16 x 4 page, and code must be
// among the errors reported.
struct Refusal {
  const char* name;
  std::vector<TiffTestEntry> changes;
  int code;
};

// Each page is well formed enough to be parsed but asks for something outside what the reader
// takes. The refusal has to come from create() itself, before a line is read.
TEST(RstReadTIFF, LayoutsWithoutAReaderAreRefusedWithACode) {
  // The two size cases need no real data, since the size follows from the entries: 2^20 x 2^14
  // pixels of 8 bits are 2^34 bytes, and a row of 0xFFFFFFFF pixels with three 16-bit samples
  // takes six times that many bytes, more than 32 bits can count.
  const std::vector<Refusal> cases = {
      {"planar configuration 2",
       {{277, 3, {3}}, {258, 3, {8, 8, 8}}, {262, 3, {2}}, {284, 3, {2}}},
       RST_STATUS_NOT_SUPPORTED},
      {"floating-point samples", {{258, 3, {32}}, {339, 3, {3}}}, RST_STATUS_NOT_SUPPORTED},
      {"unequal bits per sample",
       {{277, 3, {3}}, {258, 3, {8, 8, 4}}, {262, 3, {2}}},
       RST_STATUS_NOT_SUPPORTED},
      {"predictor on 16 bits",
       {{258, 3, {16}}, {262, 3, {1}}, {317, 3, {2}}},
       RST_STATUS_NOT_SUPPORTED},
      {"predictor on CCITT", {{259, 3, {4}}, {317, 3, {2}}}, RST_STATUS_NOT_SUPPORTED},
      {"predictor 3", {{258, 3, {8}}, {262, 3, {1}}, {317, 3, {3}}}, RST_STATUS_NOT_SUPPORTED},
      {"tiled", {{322, 3, {16}}, {323, 3, {16}}}, RST_STATUS_NOT_SUPPORTED},
      {"decoded size past the limit",
       {{256, 4, {1u << 20}}, {257, 4, {1u << 14}}, {258, 3, {8}}},
       RstReadTIFFOneIFD::kStatusTooLarge},
      {"row past 32 bits",
       {{256, 4, {0xFFFFFFFFu}}, {277, 3, {3}}, {258, 3, {16, 16, 16}}, {262, 3, {2}}},
       RstReadTIFFOneIFD::kStatusTooLarge},
      {"zero width", {{256, 3, {0}}}, RST_STATUS_BAD_DATA},
      {"palette with three samples under PackBits",
       {{259, 3, {32773}}, {262, 3, {3}}, {277, 3, {3}}, {258, 3, {8, 8, 8}}},
       -203},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TiffTestEntry> e = tiff_test_page(0, 16, 4);
    for (const TiffTestEntry& change : c.changes) tiff_test_set(e, change);
    // RowsPerStrip belongs to strips, so it is taken out of the tiled page. The case is picked by
    // its name, so a new name there has to be changed here too.
    if (std::string(c.name) == "tiled") tiff_test_drop(e, 278);
    const Bytes file = page_file(e, Bytes(64 * 4 * 6));
    ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
    EXPECT_EQ(reader, nullptr);
    // One error with the right code is enough; others may be reported along with it.
    bool found = false;
    for (const auto& r : reports.errors()) found = found || r.code == c.code;
    EXPECT_TRUE(found) << "last error " << reports.last_error();
  }
}

// Compression 7 promises JPEG, but the strip is all zeros and has no start marker. The test
// accepts the report from create() or from the reading that follows, which is why a null reader is
// no failure here.
TEST(RstReadTIFF, JPEGStripsThatHoldNoJPEGStreamAreReported) {
  std::vector<TiffTestEntry> e = tiff_test_page(0, 16, 4);
  tiff_test_set(e, {259, 3, {7}});
  tiff_test_set(e, {258, 3, {8}});
  tiff_test_set(e, {262, 3, {1}});
  const Bytes file = page_file(e, Bytes(64 * 4));
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  RstTestReportScope reports;
  std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
  if (reader) rst_test_read_all(reader.get());
  EXPECT_TRUE(reports.has_error(
      -13, "RstReadAndDecodeCodeTiles::next_link() - the strip holds no JPEG stream."));
}

// Covers both answers to a mixed raster page: passing it to the registered reader, and refusing it
// when none is registered.
TEST(RstReadTIFF, MixedRasterPagesGoToTheirReaderOrAreRefused) {
  std::vector<TiffTestEntry> e = tiff_test_page(0, 16, 4);
  // These two entries are what turns the plain 16 x 4 page into a mixed raster one for this test.
  tiff_test_set(e, {254, 4, {16}});
  tiff_test_set(e, {34732, 3, {2, 0}});
  const Bytes file = page_file(e, Bytes(8));
  {
    // Registered: the composed page, ITU Lab lines of the mask's size.
    ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
    ASSERT_NE(reader, nullptr);
    const RstHeader h(*reader);
    EXPECT_EQ(h.color_type, RstColorType::itu_lab());
    EXPECT_EQ(h.width, 16u);
    EXPECT_EQ(rst_test_read_all(reader.get()).size(), 4u);
  }
  {
    // Without a registered reader such pages are refused.
    RstReadTIFF::register_mrc_reader(nullptr);
    ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
    RstTestReportScope reports;
    EXPECT_EQ(RstReadTIFF::create(&storage, 1u), nullptr);
    EXPECT_TRUE(reports.has_error(
        -50, "RstReadTIFF::create() - mixed raster content pages are not supported."));
    RstReadTIFF::register_mrc_reader(&RstReadTIFFMRC::create);
  }
}

// A three-page file of 8x2 grey pages whose pixels are the page number.
Bytes three_pages() {
  TiffTestFile f;
  std::vector<uint32_t> at;
  // Sixteen bytes fill one 8 x 2 page. The offsets are kept so that each directory can point at
  // its own pixels.
  for (uint8_t p = 1; p <= 3; ++p) at.push_back(f.add_data(Bytes(16, p)));
  for (size_t p = 0; p < 3; ++p) {
    std::vector<TiffTestEntry> e = gray_page(8, 2);
    tiff_test_set(e, {273, 4, {at[p]}});
    tiff_test_set(e, {279, 4, {16}});
    f.add_ifd(e);
  }
  // Page numbers follow the chain of directories, so the pages are linked 0 to 1 to 2; the third
  // is left as the end of the chain.
  f.link(0, 1);
  f.link(1, 2);
  return f.bytes();
}

// The fill value of each page equals its number, so a wrong page shows up at once in the pixels.
// Both ways in must report a page past the end once, under their own name.
TEST(RstReadTIFF, PagesAreFoundByNumberAndAMissingPageGivesOneReport) {
  const Bytes file = three_pages();
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  for (unsigned page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    // The factory reads from the storage's position: the file's start.
    storage.rewind();
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> reader(RstReadRaster::create(&storage, page));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(rst_test_read_all(reader.get()), Rows(2, Bytes(8, static_cast<uint8_t>(page))));
  }
  // Reading the last page has moved the storage on, so it has to go back to the start before the
  // factory looks for a format again.
  storage.rewind();
  {
    RstTestReportScope reports;
    EXPECT_EQ(RstReadRaster::create(&storage, 4), nullptr);
    // Exactly one report: the page search must not add errors of its own to that of the function
    // called.
    ASSERT_EQ(reports.errors().size(), 1u);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_DATA, "RstReadRaster::create()"));
  }
  storage.rewind();
  {
    RstTestReportScope reports;
    EXPECT_EQ(RstReadTIFF::create(&storage, 4u), nullptr);
    ASSERT_EQ(reports.errors().size(), 1u);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_DATA, "RstReadTIFF::create()"));
  }
  {
    RstTestReportScope reports;
    // Pages count from 1, so 0 is a bad argument and not a missing page; a null storage is treated
    // the same way.
    EXPECT_EQ(RstReadRaster::create(&storage, 0), nullptr);
    EXPECT_EQ(RstReadTIFF::create(&storage, 0u), nullptr);
    EXPECT_EQ(RstReadRaster::create(nullptr, 1), nullptr);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstReadRaster::create()"));
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstReadTIFF::create()"));
  }
}

// A format that is switched off must look as if the file were of some other kind: the TIFF reader
// returns null without a message, and only the factory, left without a format, reports an error.
TEST(RstReadTIFF, ReaderSwitchesTurnFormatsOffSilently) {
  const Bytes file = three_pages();
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  RstStatusCenter* centre = RstStatusCenter::instance();
  ASSERT_NE(centre, nullptr);
  {
    RstTestReportScope reports;
    // The switch lives in the one status centre, so it must be on again before the test ends or
    // later tests would find no TIFF reader. The checks up to that point are EXPECT ones and do
    // not leave early.
    centre->set_reader_switch(0, false);
    EXPECT_EQ(RstReadTIFF::create(&storage, 1u), nullptr);
    EXPECT_EQ(RstReadTIFF::private_header(&storage, 1, 3), nullptr);
    // This has to come before the factory call, which does report an error into the same scope.
    EXPECT_TRUE(reports.messages().empty());
    // The factory finds no other format.
    EXPECT_EQ(RstReadRaster::create(&storage, 1), nullptr);
    centre->set_reader_switch(0, true);
    EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_DATA, "RstReadRaster::create()"));
  }
  // A JBIG T.85 page with its switch off is not this reader's either.
  std::vector<TiffTestEntry> e = tiff_test_page(0, 16, 4);
  // Compression 9 marks the page as JBIG T.85 and so puts it under switch 2, while switch 0 is on
  // again.
  tiff_test_set(e, {259, 3, {9}});
  const Bytes jbig = page_file(e, Bytes(8));
  ByteArrayInputStorage jbig_storage(jbig.data(), static_cast<int64_t>(jbig.size()));
  RstTestReportScope reports;
  centre->set_reader_switch(2, false);
  EXPECT_EQ(RstReadTIFF::private_header(&jbig_storage, 1, 3), nullptr);
  centre->set_reader_switch(2, true);
  EXPECT_TRUE(reports.messages().empty());
}

// With 150 rows in strips of 64, the 100 lines read first end 36 lines into the second strip.
// After reset() the reader must go back to the first strip and carry nothing over from the
// half-read one, for uncompressed, T.6 and PackBits data alike.
TEST(RstReadTIFF, ResetHalfwayStartsAgainAtTheFirstLine) {
  const uint32_t width = 301;
  const Rows rows = random_rows(width, 150, 5);
  for (int encode_type : {0, 3, 10}) {
    SCOPED_TRACE(encode_type);
    const Bytes file = write_page(width, rows, RstWriteTIFFOption(200, 200, encode_type, 64));
    ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
    ASSERT_NE(reader, nullptr);
    Bytes line(reader->line_bytes());
    // read() returns the bytes of the line it gave, so a short count stops the test before the
    // reset.
    for (int i = 0; i < 100; ++i) ASSERT_EQ(reader->read(line.data()), line.size());
    reader->reset();
    EXPECT_EQ(rst_test_read_all(reader.get()), rows);
  }
}

// Checks the conversions between the samples stored in the file and those handed out; bits and
// samples in each case describe the output, not the file.
TEST(RstReadTIFF, SamplesAreAdaptedToWhatTheLibraryExpects) {
  struct Case {
    const char* name;
    std::vector<TiffTestEntry> entries;
    Bytes data;
    bool big;
    uint32_t bits, samples;
    Rows expected;
  };
  // 16-bit samples come out low byte first: 0x1234 stored as 12 34 in an MM file reads as 34 12,
  // while II data passes unchanged. One-bit RGB becomes a byte per sample, so the bits 101 give
  // 255, 0, 255 and 011 give 0, 255, 255.
  const std::vector<Case> cases = {
      {"16-bit grey, MM, machine order",
       gray_page(2, 1, 16),
       {0x12, 0x34, 0xAB, 0xCD},
       true,
       16,
       1,
       {{0x34, 0x12, 0xCD, 0xAB}}},
      {"16-bit grey, II",
       gray_page(2, 1, 16),
       {0x12, 0x34, 0xAB, 0xCD},
       false,
       16,
       1,
       {{0x12, 0x34, 0xAB, 0xCD}}},
      {"RGBA: alpha dropped",
       [] {
         auto e = gray_page(2, 1, 8, 4, 2);
         // ExtraSamples 2 declares the fourth sample to be alpha. Four samples go in and three
         // come out, so 1 2 3 4 gives 1 2 3.
         tiff_test_set(e, {338, 3, {2}});
         return e;
       }(),
       {1, 2, 3, 4, 5, 6, 7, 8},
       false,
       8,
       3,
       {{1, 2, 3, 5, 6, 7}}},
      {"1-bit RGB widened",
       gray_page(3, 1, 1, 3, 2),
       {0b10101100},
       false,
       8,
       3,
       {{255, 0, 255, 0, 255, 255, 0, 0, 0}}},
      {"predictor 2 undone",
       [] {
         auto e = gray_page(4, 2);
         // Predictor 2 stores differences from the pixel to the left. Sums wrap at 256 and start
         // afresh on each row: 200 + 100 = 300 gives 44, then adding 0 and 1 gives 44 and 45.
         tiff_test_set(e, {317, 3, {2}});
         return e;
       }(),
       {10, 1, 1, 1, 200, 100, 0, 1},
       false,
       8,
       1,
       {{10, 11, 12, 13}, {200, 44, 44, 45}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes file = page_file(c.entries, c.data, c.big);
    ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
    ASSERT_NE(reader, nullptr);
    const RstHeader h(*reader);
    EXPECT_EQ(h.bits_per_sample, c.bits);
    EXPECT_EQ(h.samples_per_pixel, c.samples);
    EXPECT_EQ(rst_test_read_all(reader.get()), c.expected);
    EXPECT_TRUE(reports.errors().empty()) << reports.last_error();
  }
}

// A lost strip must cost only its own rows: they come out as zeros, the strip after it is still
// read at the right place, and the page keeps its six lines.
TEST(RstReadTIFF, AStripThatCannotBeReadGivesZeroLinesAndThePageKeepsItsHeight) {
  // Three strips of two rows; the middle one lies past the end of the file.
  for (uint32_t compression : {1u, 32773u}) {
    SCOPED_TRACE(compression);
    TiffTestFile f;
    // Both forms hold two rows of four sevens. In PackBits a header byte of 3 means that the next
    // 3 + 1 bytes are literal, so each row takes five bytes.
    const Bytes first = compression == 1 ? Bytes(8, 7) : Bytes{3, 7, 7, 7, 7, 3, 7, 7, 7, 7};
    const uint32_t a = f.add_data(first);
    const uint32_t c = f.add_data(first);
    std::vector<TiffTestEntry> e = gray_page(4, 6);
    tiff_test_set(e, {259, 3, {compression}});
    tiff_test_set(e, {278, 3, {2}});
    // The middle offset lies far beyond this small file, while its byte count is as plausible as
    // the others.
    tiff_test_set(e, {273, 4, {a, 100000, c}});
    const uint32_t n = static_cast<uint32_t>(first.size());
    tiff_test_set(e, {279, 4, {n, n, n}});
    f.add_ifd(e);
    const Bytes file = f.bytes();
    ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
    ASSERT_NE(reader, nullptr);
    const Rows want = {Bytes(4, 7), Bytes(4, 7), Bytes(4, 0),
                       Bytes(4, 0), Bytes(4, 7), Bytes(4, 7)};
    EXPECT_EQ(rst_test_read_all(reader.get()), want);
    EXPECT_FALSE(reports.errors().empty());
  }
}

// A one-strip page whose strip `data` is the last thing in the file, with
// the byte count `count`; only the first `kept` bytes of the data are
// written.
Bytes page_with_last_strip(std::vector<TiffTestEntry> entries, const Bytes& data, uint32_t count,
                           size_t kept) {
  TiffTestFile f;
  tiff_test_set(entries, {273, 4, {0}});
  tiff_test_set(entries, {279, 4, {count}});
  f.add_ifd(entries);
  // The offset is the file's length without the data, which is known only once the directory
  // exists. The 0 set above holds the place; it is replaced by another single value, so the length
  // does not change.
  const auto at = static_cast<uint32_t>(f.bytes().size());
  f.entry(0, 273).values = {at};
  Bytes file = f.bytes();
  file.insert(file.end(), data.begin(), data.begin() + static_cast<std::ptrdiff_t>(kept));
  return file;
}

// Strip data that runs past the end of the file is damage: the page read
// reports it (-13 with the strip reader's text), and with an observer that
// returns the strip is read as far as the file goes. libtiff refuses the
// same strips ("Read error on strip", tiffinfo -D exits with 1).
TEST(RstReadTIFF, StripDataPastTheEndOfTheFileIsReportedAsDamage) {
  // 16 x 8, every row 1111 0000 1111 0000 (1 is black): as T.6 codes made
  // by libtiff, ending with the EOFB, and uncompressed.
  const Bytes g4 = {0x26, 0xAC, 0xDB, 0xFF, 0xFF, 0xFF, 0xFF, 0xF0, 0x01, 0x00, 0x10};
  const Bytes raw(16, 0xF0);
  const Rows image(8, Bytes{0xF0, 0xF0});
  const std::string coded =
      "RstReadAndDecodeCodeTiles::next_link() - strip data past the end of the file.";
  const std::string plain = "RstReadRawTiles::next_link() - strip data past the end of the file.";
  // One strip at the end of the file. Damage means that count, the length claimed by the
  // directory, is larger than kept, the bytes that are there.
  struct Case {
    const char* name;
    uint32_t compression;
    Bytes data;
    uint32_t count;
    size_t kept;
    std::string error;  // empty: the strip is whole
    size_t good_rows;   // rows read as the image
    std::string warns;  // the start of a warning the strip's reader passes on
  };
  // A claim of 40 bytes over 11 is reported even though all the codes are present and all 8 rows
  // decode. In the uncompressed cut, 7 bytes hold three rows of 2 bytes and half of a fourth, so 3
  // rows are good.
  const std::vector<Case> cases = {
      {"T.6, whole", 4, g4, 11, 11, "", 8, ""},
      {"T.6, cut inside its codes", 4, g4, 11, 3, coded, 1,
       "RstDecodeMMR::read() - unexpected EOF"},
      {"T.6, byte count beyond the data", 4, g4, 40, 11, coded, 8, ""},
      {"uncompressed, whole", 1, raw, 16, 16, "", 8, ""},
      {"uncompressed, cut after three rows", 1, raw, 16, 7, plain, 3,
       "RstReadRaw::read() - can't read. maybe found EOF"},
  };
  RstTestTempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TiffTestEntry> e = tiff_test_page(0, 16, 8);
    tiff_test_set(e, {259, 3, {c.compression}});
    const Bytes file = page_with_last_strip(e, c.data, c.count, c.kept);
    ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
    ASSERT_NE(reader, nullptr);
    const Rows got = rst_test_read_all(reader.get());
    ASSERT_EQ(got.size(), image.size());
    // Only the rows before the damage are compared; what the later ones hold is left open, but
    // their number is checked above.
    EXPECT_EQ(Rows(got.begin(), got.begin() + static_cast<std::ptrdiff_t>(c.good_rows)),
              Rows(image.begin(), image.begin() + static_cast<std::ptrdiff_t>(c.good_rows)));
    // With -D tiffinfo reads the image data too, so its exit code shows whether libtiff agrees
    // that the strip is whole or damaged.
    const ToolRun info = run("tiffinfo -D " + dir.write_file("page.tif", file), dir.path());
    if (c.error.empty()) {
      EXPECT_TRUE(reports.messages().empty()) << reports.messages()[0].text;
      EXPECT_EQ(info.exit_code, 0) << info.err;
      continue;
    }
    EXPECT_TRUE(reports.has_error(-13, c.error));
    // The damage is one error, however many rows are missing; anything the decoder adds must be a
    // warning.
    EXPECT_EQ(reports.errors().size(), 1u);
    if (!c.warns.empty()) {
      const auto messages = reports.messages();
      EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [&](const auto& m) {
        // Warnings have positive codes, unlike the errors; rfind() from position 0 tests whether
        // the text starts with the expected words.
        return m.code > 0 && m.text.rfind(c.warns, 0) == 0;
      })) << c.warns;
    }
    EXPECT_EQ(info.exit_code, 1);
    EXPECT_NE(info.err.find("Read error on strip"), std::string::npos) << info.err;
  }
}

// With the default observer the damage ends the page read with the
// exception of its code, after the strips before it have been read.
TEST(RstReadTIFF, StripDataPastTheEndOfTheFileEndsTheReadUnderTheDefaultObserver) {
  const Bytes raw(16, 0xF0);
  std::vector<TiffTestEntry> e = tiff_test_page(0, 16, 8);
  // Four rows of two bytes per strip makes two strips of 8 bytes. The first is whole; of the
  // second only 3 bytes are written.
  tiff_test_set(e, {278, 3, {4}});
  TiffTestFile f;
  const uint32_t first = f.add_data(Bytes(raw.begin(), raw.begin() + 8));
  tiff_test_set(e, {273, 4, {first, 0}});
  tiff_test_set(e, {279, 4, {8, 8}});
  f.add_ifd(e);
  const auto at = static_cast<uint32_t>(f.bytes().size());
  // The second offset was 0 until the directory's size was known. Both values are set again, as
  // the entry holds the offsets of both strips.
  f.entry(0, 273).values = {first, at};
  Bytes file = f.bytes();
  file.insert(file.end(), raw.begin(), raw.begin() + 3);
  ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
  // No report scope is opened here, so the default observer is in charge and turns the error into
  // an exception.
  std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
  ASSERT_NE(reader, nullptr);
  Bytes line(reader->line_bytes());
  for (int y = 0; y < 4; ++y) {
    ASSERT_EQ(reader->read(line.data()), 2u);
    EXPECT_EQ(line, (Bytes{0xF0, 0xF0}));
  }
  try {
    // The fifth line is the first of the second strip, so this call has to move on to the damaged
    // data and throw.
    reader->read(line.data());
    ADD_FAILURE() << "the damaged strip was read without an error";
  } catch (const RstStatus& status) {
    EXPECT_EQ(status.code(), -13);
  }
}

// Overwrites the strip inside a good T.6 file, leaving the directory and the file's length alone.
// The reader can therefore be created, and the damage is met only while decoding, which must still
// give all 40 rows and at least one message.
TEST(RstReadTIFF, DamagedCCITTDataGivesACodeAndTheFullHeight) {
  const uint32_t width = 200;
  const Rows rows = random_rows(width, 40, 9);
  const Bytes good = write_page(width, rows, RstWriteTIFFOption(200, 200, 3));
  std::mt19937 rng(4);
  for (int variant = 0; variant < 4; ++variant) {
    SCOPED_TRACE(variant);
    Bytes file = good;
    TiffReadBack back;
    ASSERT_TRUE(back.parse(file));
    // The strip's place and length are read back from the written file, so the loops below stay
    // inside the coded data.
    const uint32_t at = back.pages[0].value(273), n = back.pages[0].value(279);
    if (variant == 0) {
      for (uint32_t i = 0; i < n; ++i) file[at + i] = static_cast<uint8_t>(rng());  // garbage
    } else if (variant == 1) {
      for (uint32_t i = n / 3; i < n; ++i) file[at + i] = 0;  // cut short: no codes
    } else if (variant == 2) {
      for (uint32_t i = 0; i < n; ++i) file[at + i] = 0x01;  // seven zero bits and a one: no code
    } else {
      for (uint32_t i = 0; i < n; ++i) file[at + i] = 0x04;  // pass and vertical runs past width
    }
    ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(rst_test_read_all(reader.get()).size(), rows.size());
    EXPECT_FALSE(reports.messages().empty());
  }
}

}  // namespace

namespace {

// Damaged files: each is refused with a code, or read to its full height
// with warnings; none crashes, leaks or hangs.
TEST(RstReadTIFF, DamagedFilesGiveACode) {
  // Unlike the test above, this one harms the structure of the file as well. A null reader and a
  // full read are both accepted, provided that something was reported.
  const uint32_t width = 61;
  const Rows rows = random_rows(width, 30, 2);
  const Bytes good = write_page(width, rows, RstWriteTIFFOption(200, 200, 3, 8));
  struct Case {
    std::string name;
    Bytes file;
    unsigned page;
  };
  std::vector<Case> cases;
  // 4 bytes end inside the eight-byte file header, and 9 end just after it; the other two cuts
  // lose the second half and the last five bytes.
  for (size_t cut : {size_t{4}, size_t{9}, good.size() / 2, good.size() - 5}) {
    cases.push_back(
        {"truncated at " + std::to_string(cut), Bytes(good.begin(), good.begin() + cut), 1});
  }
  {
    TiffTestFile f;
    f.add_ifd(tiff_test_page(0));
    f.link(0, 0);  // the chain loops on itself
    // Page 3 is asked for, so the search has to follow the link and must notice that it leads back
    // to the same directory.
    cases.push_back({"looping IFDs", f.bytes(), 3});
  }
  {
    std::vector<TiffTestEntry> e = tiff_test_page(0);
    TiffTestEntry counts{279, 4, {8}};
    // The entry has one value but claims 2^30 of them. At four bytes each that is 4 GiB, which the
    // file cannot hold.
    counts.count = int64_t{1} << 30;
    tiff_test_set(e, counts);
    TiffTestFile f;
    f.add_ifd(e);
    cases.push_back({"count of 2^30", f.bytes(), 1});
  }
  {
    std::vector<TiffTestEntry> e = tiff_test_page(0);
    tiff_test_set(e, {259, 3, {4}});
    TiffTestFile f;
    const uint32_t at = f.add_data(Bytes(6, 0x55));
    tiff_test_set(e, {273, 4, {at}});
    // Six bytes of data are claimed to be 0xFFFFFFFF long, the largest count the field can hold,
    // so adding the offset to it passes 32 bits.
    tiff_test_set(e, {279, 4, {0xFFFFFFFFu}});
    f.add_ifd(e);
    cases.push_back({"byte count past the end", f.bytes(), 1});
  }
  {
    std::vector<TiffTestEntry> e = tiff_test_page(0, 64, 0xFFFFFFFFu);
    // The length is set again as type 4, since a 16-bit value could not hold it.
    tiff_test_set(e, {257, 4, {0xFFFFFFFFu}});
    TiffTestFile f;
    f.add_ifd(e);
    cases.push_back({"huge length", f.bytes(), 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ByteArrayInputStorage storage(c.file.data(), static_cast<int64_t>(c.file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, c.page));
    if (reader) {
      const RstHeader h(*reader);
      // The limit of one line more than the height stops a reader that never ends, and still lets
      // a single surplus line show up as a wrong count.
      EXPECT_EQ(rst_test_read_all(reader.get(), h.height + 1).size(), h.height);
    }
    EXPECT_FALSE(reports.messages().empty());
  }
}

}  // namespace

namespace {

// Sends three-sample Lab pages through the writer and back. With 100 rows, 64 rows per strip
// leaves a second strip of 36, and 1 row per strip gives every line its own.
TEST(RstReadTIFF, JbigT43PagesReadBackThroughTheirStrips) {
  const uint32_t width = 45, height = 100;
  Bytes pixels(size_t{width} * 3);
  Rows rows(height, pixels);
  for (uint32_t y = 0; y < height; ++y) {
    // A smooth slope over the bytes of the line that wraps at 256: byte 134 of row 99 is 670 + 297
    // = 967, stored as 199.
    for (uint32_t x = 0; x < width * 3; ++x) rows[y][x] = static_cast<uint8_t>(x * 5 + y * 3);
  }
  for (uint32_t rows_per_strip : {0u, 1u, 64u}) {
    for (uint32_t fill_order : {1u, 2u}) {
      SCOPED_TRACE(testing::Message() << "rows " << rows_per_strip << " fill order " << fill_order);
      RstTestSource::Config config;
      config.header = RstHeader(width, height, 8, 3, RstEncodeType::kRaw, RstColorType::itu_lab());
      // A copy, because config is moved into the source and rows is still needed for the
      // comparison.
      config.lines = rows;
      RstWriteTIFFOption option(300, 300, RstEncodeType::kJBIGT43, rows_per_strip);
      option.fill_order = fill_order;
      MemoryOutputStorage out;
      {
        std::unique_ptr<RstWrite, RstEnd> w(
            RstWriteTIFF::create(RstTestSource::create(std::move(config)), &out, &option));
        ASSERT_NE(w, nullptr);
        while (w->write() != 0) {
        }
      }
      Bytes file(static_cast<size_t>(out.size()));
      out.to_input()->read(file.data(), static_cast<int64_t>(file.size()));
      ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
      RstTestReportScope reports;
      std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
      ASSERT_NE(reader, nullptr);
      const RstHeader h(*reader);
      EXPECT_EQ(h.color_type, RstColorType::itu_lab());
      EXPECT_EQ(h.samples_per_pixel, 3u);
      EXPECT_EQ(rst_test_read_all(reader.get()), rows);
      EXPECT_TRUE(reports.messages().empty());
    }
  }
}

// Profile J pages (Compression 9) whose strips are coded by jbigkit's
// pbmtojbg85, one stream per strip, read back equal to the PBM rows.
TEST(RstReadTIFF, ProfileJPagesCodedByJbigkitReadEqualToThePBM) {
  // 77 pixels need 10 bytes, the last with 5 pixels in use. Its other bits stay zero, as the loop
  // below sets only bits of real pixels.
  const uint32_t width = 77, height = 50, line = (width + 7) / 8;
  std::mt19937 random(85);
  Rows rows(height, Bytes(line));
  for (uint32_t y = 0; y < height; ++y) {
    for (uint32_t x = 0; x < width; ++x) {
      // Blobs and noise, so typical prediction and plain lines both occur.
      const bool black = ((x / 9 + y / 7) % 3 == 0) != (random() % 17 == 0) && y % 13 != 5;
      if (black) rows[y][x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
    }
  }
  RstTestTempDir dir;
  // One strip of 50 rows, then strips of 16, 16, 16 and 2, then fifty strips of a single row.
  for (uint32_t rows_per_strip : {height, 16u, 1u}) {
    SCOPED_TRACE(testing::Message() << "rows per strip " << rows_per_strip);
    TiffTestFile f;
    std::vector<uint32_t> offsets, counts;
    for (uint32_t y = 0; y < height; y += rows_per_strip) {
      const uint32_t n = std::min(rows_per_strip, height - y);
      // A binary PBM has the same packing as rows, with 1 for black, so its lines follow the
      // header unchanged. Its height is that of the strip, not of the page.
      std::string pbm = "P4\n" + std::to_string(width) + " " + std::to_string(n) + "\n";
      for (uint32_t r = y; r < y + n; ++r) pbm.append(rows[r].begin(), rows[r].end());
      const std::string in = dir.write_file("strip.pbm", Bytes(pbm.begin(), pbm.end()));
      // The coded stream is taken from the tool's output before the next strip writes strip.pbm
      // again.
      const ToolRun coded = run("pbmtojbg85 " + in, dir.path());
      ASSERT_EQ(coded.exit_code, 0) << coded.err;
      offsets.push_back(f.add_data(Bytes(coded.out.begin(), coded.out.end())));
      counts.push_back(static_cast<uint32_t>(coded.out.size()));
    }
    std::vector<TiffTestEntry> e = tiff_test_page(0, width, height);
    tiff_test_set(e, {259, 3, {9}});
    // One offset and one byte count per strip, in the order of the rows; the reader finds each
    // stream by them.
    tiff_test_set(e, {273, 4, offsets});
    tiff_test_set(e, {278, 3, {rows_per_strip}});
    tiff_test_set(e, {279, 4, counts});
    f.add_ifd(e);
    const Bytes file = f.bytes();
    ByteArrayInputStorage storage(file.data(), static_cast<int64_t>(file.size()));
    RstTestReportScope reports;
    std::unique_ptr<RstRead, RstEnd> reader(RstReadTIFF::create(&storage, 1u));
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(RstHeader(*reader).color_type, RstColorType::gray_reverse());
    EXPECT_EQ(rst_test_read_all(reader.get()), rows);
    // Only errors are ruled out here, so a warning about the other coder's streams would not fail
    // the test.
    EXPECT_TRUE(reports.errors().empty());
  }
}

}  // namespace
