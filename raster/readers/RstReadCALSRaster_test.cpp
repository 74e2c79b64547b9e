/*
 * Checks the CALS reader from header parsing up to whole decoded pages. Headers are built in
 * memory from text records, with one record changed at a time, so that a refusal can be traced to
 * that record. Code for the page tests comes from external programs, which gives an independent
 * reference for the decoder. A report scope collects what the readers say, and the tests check
 * these reports as well as the pixels, since a damaged file may still give a reader.
 */
#include "raster/readers/RstReadCALSRaster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReadAll.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/testing/RstBilevelTestFiles.h"

namespace {

using rst_bilevel_test::Bytes;

// The record texts of a CALS header; an empty text leaves its record out,
// which ends the file there.
struct Records {
  // The defaults form a valid header of a 16 x 4 image. Indexes count from 0, so record 9, the
  // size, is text[8] and the notes are text[10].
  std::vector<std::string> text = {"srcdocid: NONE", "dstdocid: NONE",   "txtfilid: NONE",
                                   "figid: NONE",    "srcgph: NONE",     "doccls: NONE",
                                   "rtype: 1",       "rorient: 000,270", "rpelcnt: 000016,000004",
                                   "rdensty: 0200",  "notes: NONE"};
};

// Lays out fixed records of 128 bytes, padded with blanks, and puts the code right behind them.
// With 16 records the code starts at 16 * 128 = 2048. Indexes past the end of the text list become
// blank records, and a text longer than 128 characters would be cut.
Bytes cals_file(const Records& r, const Bytes& code, size_t records = 16) {
  Bytes file;
  for (size_t i = 0; i < records; ++i) {
    std::string text = i < r.text.size() ? r.text[i] : "";
    text.resize(128, ' ');
    file.insert(file.end(), text.begin(), text.end());
  }
  file.insert(file.end(), code.begin(), code.end());
  return file;
}

// One changed record and the outcome expected of it. Status 1 means accepted; width and height are
// compared only then, so refused cases carry zeros.
struct HeaderCase {
  const char* name;
  size_t record;  // 0-based index of the record to replace
  const char* text;
  int status;
  int width;
  int height;
};

// The table separates two kinds of refusal: -12 when the opening keys do not identify a CALS file,
// -13 when they do but a value is unusable. The width 4294968024 is 2^32 + 728, so a parser that
// wrapped to 32 bits would take it for a plausible 728. Two sides of 2000000000 each fit an int,
// and it is their product that is refused.
TEST(RstReadCALSRasterHeader, RecordsAreReadByTheNumberRules) {
  const std::vector<HeaderCase> cases = {
      {"size from record 9", 8, "rpelcnt: 001728,002200", 1, 1728, 2200},
      {"blanks before the numbers", 8, "rpelcnt:   12,  7", 1, 12, 7},
      {"orientation 000/270", 7, "rorient: 000,270", 1, 16, 4},
      {"orientation 090/090", 7, "rorient: 090,090", 1, 16, 4},
      {"orientation 045/270", 7, "rorient: 045,270", -13, 0, 0},
      {"orientation 000/180", 7, "rorient: 000,180", -13, 0, 0},
      {"orientation without a second number", 7, "rorient: 090", -13, 0, 0},
      {"raster type 4", 6, "rtype: 4", 1, 16, 4},
      {"raster type 5", 6, "rtype: 5", -13, 0, 0},
      {"raster type without digits", 6, "rtype: one", -13, 0, 0},
      {"raster type with 20 digits", 6, "rtype: 10000000000000000001", -13, 0, 0},
      {"negative width", 8, "rpelcnt: -1728,2200", -13, 0, 0},
      {"zero height", 8, "rpelcnt: 1728,0", -13, 0, 0},
      {"width past the int range", 8, "rpelcnt: 4294968024,2200", -13, 0, 0},
      {"page past the decoded-size limit", 8, "rpelcnt: 2000000000,2000000000", -13, 0, 0},
      {"first key in capitals", 0, "SRCDOCID: NONE", -12, 0, 0},
      {"second key missing", 1, "dstdoc: NONE", -12, 0, 0},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Records r;
    r.text[c.record] = c.text;
    const Bytes file = cals_file(r, {});
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    RstReadCALSRasterHeader header(storage);
    EXPECT_EQ(header.status, c.status);
    if (c.status == 1) {
      EXPECT_EQ(header.pixels_per_line, c.width);
      EXPECT_EQ(header.number_of_lines, c.height);
      // The header takes its full 2048 bytes even though no code follows, which leaves the storage
      // at the place where code would start.
      EXPECT_EQ(storage.tell(), 2048);
    }
    // The probe keeps -12 to itself and reports every other refusal.
    RstTestReportScope reports;
    // The constructor above has already moved the storage, so the probe needs it back at the
    // start.
    storage.seek(0);
    std::unique_ptr<RstReadCALSRasterHeader> probed(RstReadCALSRaster::private_header(&storage));
    EXPECT_EQ(probed != nullptr, c.status == 1);
    if (c.status == -12) {
      EXPECT_TRUE(reports.errors().empty());
    }
    if (c.status == -13) {
      EXPECT_TRUE(reports.has_error(-13, "RstReadCALSRaster"));
    }
  }
}

// A number starts after its separator, may have blanks and a sign before it, and ends at the first
// other character, so "+7x" gives 7. A missing separator gives 0. The comma counts only after the
// colon: in "a, 5: 6" it stands before, so there is no second number. Values beyond the int range
// stop at its limits instead of wrapping.
TEST(RstReadCALSRasterHeader, NumbersFollowTheColonAndTheComma) {
  EXPECT_EQ(RstReadCALSRasterHeader::number1("rpelcnt: 0200,0300"), 200);
  EXPECT_EQ(RstReadCALSRasterHeader::number2("rpelcnt: 0200,0300"), 300);
  EXPECT_EQ(RstReadCALSRasterHeader::number1("rpelcnt: +7x"), 7);
  EXPECT_EQ(RstReadCALSRasterHeader::number1("no colon 12"), 0);
  EXPECT_EQ(RstReadCALSRasterHeader::number2("a, 5: 6"), 0);
  EXPECT_EQ(RstReadCALSRasterHeader::number1("k: 99999999999999999999999"), 2147483647);
  EXPECT_EQ(RstReadCALSRasterHeader::number1("k: -99999999999999999999999"), -2147483648LL);
}

// Mode 3 takes the order from the notes: 1 for up, 0 for down, and 2 when they name neither. Modes
// 0 and 1 override the notes, as the fourth row shows, where the text says up and the result is
// still 0.
TEST(RstReadCALSRasterHeader, BitOrderComesFromTheNotesRecord) {
  const struct {
    const char* notes;
    int mode;
    int order;
  } cases[] = {
      {"notes: This file is written by up bit ordering in a byte.", 3, 1},
      {"notes: This file is written by down bit ordering in a byte.", 3, 0},
      {"notes: NONE", 3, 2},
      {"notes: This file is written by up bit ordering in a byte.", 0, 0},
      {"notes: NONE", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.notes) + " mode " + std::to_string(c.mode));
    Records r;
    r.text[10] = c.notes;
    const Bytes file = cals_file(r, {});
    ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
    RstReadCALSRasterHeader header(storage, c.mode);
    EXPECT_EQ(header.status, 1);
    EXPECT_EQ(header.bit_order, c.order);
  }
}

TEST(RstReadCALSRasterHeader, ARecordCutShortKeepsNoBytesOfTheOneBefore) {
  // Record 9 cut to four bytes: were the buffer not cleared, "rpel" over the
  // orientation record would read as "rpelent: 090,270", a 90 x 270 image.
  Records r;
  r.text[7] = "rorient: 090,270";
  Bytes file = cals_file(r, {});
  // Eight whole records fill 1024 bytes, so a size of 1028 leaves just "rpel" of the ninth.
  file.resize(8 * 128 + 4);
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstReadCALSRasterHeader header(storage);
  EXPECT_EQ(header.status, -13);
}

// Decodes a whole file through the factory.
std::optional<RstTestPnm> decode(const Bytes& file) {
  // Runs before every factory call in these tests, so registration has to bear being repeated.
  rst_register_formats();
  // Declared before the reader so that it is destroyed after it; the reader takes its bytes from
  // this storage.
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  // Readers are released through RstEnd and not by a plain delete.
  std::unique_ptr<RstRead, RstEnd> reader(RstReadRaster::create(&storage, 1));
  if (!reader) return std::nullopt;
  return RstTestPnm::from_node(reader.get());
}

// The parameter is the text of the notes record without its key.
class CALSFromLibtiffCode : public ::testing::TestWithParam<const char*> {};

// The G4 strip of a libtiff file as the CALS body, stored as the notes
// record says: the decoded page equals the PBM and what tifftopnm reads.
TEST_P(CALSFromLibtiffCode, DecodesToTheSourcePage) {
  const std::string notes = GetParam();
  RstTestTempDir dir;
  // A width of 203 is 25 whole bytes and 3 bits, so each row also exercises a partly used last
  // byte.
  const RstTestPnm image = rst_bilevel_test::page(203, 61, 5);
  const auto g4 = rst_bilevel_test::g4_by_tiffcp(image, dir);
  ASSERT_TRUE(g4) << "pnmtotiff, tiffcp, tiffinfo and tifftopnm are needed";
  // The reference tools must reproduce the source page first; otherwise a later difference could
  // not be blamed on the CALS reader.
  ASSERT_EQ(g4->decoded.rows, image.rows);
  Records r;
  r.text[8] = "rpelcnt: 000203,000061";
  r.text[10] = "notes: " + notes;
  // The blanks around "up" make it match as a word. The down text and "NONE" both give false, so
  // their code is stored unreversed.
  const bool up = notes.find(" up ") != std::string::npos;
  const Bytes file = cals_file(r, up ? rst_bilevel_test::bit_reversed(g4->code) : g4->code);
  RstTestReportScope reports;
  const auto decoded = decode(file);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, image.width);
  EXPECT_EQ(decoded->rows, g4->decoded.rows);
  EXPECT_TRUE(reports.messages().empty());

  // The same bytes read in the other order do not give the page.
  const Bytes swapped = cals_file(r, up ? g4->code : rst_bilevel_test::bit_reversed(g4->code));
  RstTestReportScope swapped_reports;
  const auto wrong = decode(swapped);
  // Code in the wrong bit order may be refused or may decode to some other picture, and either
  // outcome passes.
  EXPECT_TRUE(!wrong || wrong->rows != image.rows);
}

// "NONE" stands for files that do not state an order; they must decode like the down case.
INSTANTIATE_TEST_SUITE_P(Notes, CALSFromLibtiffCode,
                         ::testing::Values("This file is written by up bit ordering in a byte.",
                                           "This file is written by down bit ordering in a byte.",
                                           "NONE"));

// Files written by ImageMagick from random PBMs decode bit-exactly to them.
TEST(RstReadCALSRaster, ReadsImageMagickFiles) {
  // Widths 1 and 7 leave a partly used byte, while 1728 and 2480 fill 216 and 310 bytes exactly.
  for (uint32_t width : {1u, 7u, 1728u, 2480u}) {
    SCOPED_TRACE(testing::Message() << "width " << width);
    RstTestTempDir dir;
    // Seeding with the width gives each width its own picture and the same one on every run.
    std::mt19937 rng(width);
    const uint32_t height = 37;
    std::vector<RstTestPnm::Row> rows(height, RstTestPnm::Row((width + 7) / 8));
    for (auto& row : rows) {
      for (auto& b : row) b = static_cast<uint8_t>(rng());
      // Clears the padding bits, which carry no pixels and would otherwise spoil the row
      // comparison. For width 7 the shift gives 0x1FE, whose low byte 0xFE keeps the seven leading
      // bits; for width 1 it gives 0x80.
      if (width % 8) row.back() &= uint8_t(0xFF00 >> (width % 8));
    }
    const RstTestPnm image = RstTestPnm::pbm(width, rows);
    const std::string pbm = dir.path("x.pbm"), cal = dir.path("x.cal");
    ASSERT_TRUE(image.save(pbm));
    const std::string cmd = "convert-im6.q16 '" + pbm + "' 'CALS:" + cal + "' 2>/dev/null";
    // The converter has to be installed: a failed command fails the test and does not skip it.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    const Bytes file = RstTestTempDir::read_file(cal);
    RstTestReportScope reports;
    const auto decoded = decode(file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, width);
    EXPECT_EQ(decoded->rows, image.rows);
    // Only errors are ruled out here; warnings would pass.
    EXPECT_TRUE(reports.errors().empty());
  }
}

TEST(RstReadCALSRaster, AFileEndingAfterRecord10IsAcceptedAndHasNoCode) {
  // Ten records are 1280 bytes, enough to include the size in record 9 but not the notes in record
  // 11.
  const Bytes file = cals_file(Records{}, {}, 10);
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstTestReportScope reports;
  std::unique_ptr<RstReadCALSRasterHeader> header(RstReadCALSRaster::private_header(&storage));
  ASSERT_NE(header, nullptr);
  // The header is passed on, so create() does not probe again and continues where private_header()
  // stopped.
  std::unique_ptr<RstRead, RstEnd> reader(RstReadCALSRaster::create(&storage, header.get()));
  ASSERT_NE(reader, nullptr);
  const auto lines = rst_test_read_all(reader.get());
  // The default size is 16 x 4: four lines of two bytes each. Lines without code come out as
  // zeros, which is white because 1 is black.
  ASSERT_EQ(lines.size(), 4u);
  for (const auto& line : lines) EXPECT_EQ(line, Bytes(2, 0));
  // The missing code is reported, line by line, as a warning.
  EXPECT_FALSE(reports.messages().empty());
  EXPECT_TRUE(reports.errors().empty());
}

TEST(RstReadCALSRaster, CreateChecksItsArguments) {
  RstTestReportScope reports;
  EXPECT_EQ(RstReadCALSRaster::create(nullptr, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadCALSRaster::create()"));
  // Longer than a 2048-byte header, so the refusal comes from the content and not from a short
  // file.
  const Bytes junk(4000, 'x');
  ByteArrayInputStorage storage(junk.data(), int64_t(junk.size()));
  EXPECT_EQ(RstReadCALSRaster::create(&storage, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-12, "RstReadCALSRaster::create()"));
  EXPECT_EQ(RstReadCALSRasterAndConvertToRLE::create(&storage, nullptr, 3), nullptr);
  const Bytes file = cals_file(Records{}, {});
  ByteArrayInputStorage good(file.data(), int64_t(file.size()));
  RstReadCALSRasterHeader header(good);
  // 2 is a valid result in a header's bit_order but not a valid mode for the caller.
  EXPECT_EQ(RstReadCALSRasterAndConvertToRLE::create(&good, &header, 2), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadCALSRasterAndConvertToRLE::create()"));
  // The refused call returned before touching the storage, so it still stands right behind the
  // header.
  std::unique_ptr<RstRead, RstEnd> runs(
      RstReadCALSRasterAndConvertToRLE::create(&good, &header, 3));
  ASSERT_NE(runs, nullptr);
  // Run-length output shows that this creator stops before the expansion into raw lines.
  EXPECT_EQ(RstHeader(*runs).encode_type, RstEncodeType::kRunLength);
}

// Every truncation of a real file gives a report or the whole page: never a
// crash, a leak or a page silently cut.
TEST(RstReadCALSRaster, EveryTruncationIsReported) {
  RstTestTempDir dir;
  const RstTestPnm image = rst_bilevel_test::page(75, 23, 9);
  const auto g4 = rst_bilevel_test::g4_by_tiffcp(image, dir);
  ASSERT_TRUE(g4);
  Records r;
  // The size is written without leading zeros, which the number rules accept.
  r.text[8] = "rpelcnt: 75,23";
  const Bytes file = cals_file(r, g4->code);
  // Cuts inside the header go in steps of 61 bytes, the last at 2013; from 2074 on, every length
  // is tried.
  for (size_t size = 0; size < file.size(); size += size < 2048 ? 61 : 1) {
    SCOPED_TRACE(testing::Message() << "size " << size);
    const Bytes cut(file.begin(), file.begin() + size);
    RstTestReportScope reports;
    const auto decoded = decode(cut);
    // A cut near the end can still leave all the rows decodable, and then no report is required.
    if (decoded && decoded->rows == image.rows) continue;
    EXPECT_FALSE(reports.messages().empty() && reports.errors().empty());
  }
}

}  // namespace
