/*
 * Checks the EDMICS probes and reader chains on files built in memory. Whole pages are coded, put
 * behind a header, decoded through the factory and compared with their source rows. The header
 * tests damage a good header in one place and expect a certain status, both from the header's
 * constructor and, as a report or as silence, from the probe. The last tests cover the argument
 * checks and files cut at every length. A report scope collects what is reported while it lives,
 * so it has to be opened before the call under test.
 */
#include "raster/readers/RstReadEdmics.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "raster/core/ByteArrayInputStorage.h"
#include "raster/core/RstEncodeType.h"
#include "raster/core/testing/RstTestPnm.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/core/testing/RstTestTempDir.h"
#include "raster/mrc/RstRegisterFormats.h"
#include "raster/readers/RstReadRaster.h"
#include "raster/readers/testing/RstBilevelTestFiles.h"

namespace {

using rst_bilevel_test::Bytes;
using rst_bilevel_test::concat;
using rst_bilevel_test::mmr_header;
using rst_bilevel_test::put_be;
using rst_bilevel_test::rlc_sane;
using rst_bilevel_test::rlc_tagged;

// Takes the full factory path, where the bytes alone decide which format reads them; nullopt means
// that no reader was made. Registering on each call lets a test run alone or in any order. The
// reader is declared after the storage and so ends first, while the storage it reads from still
// exists.
std::optional<RstTestPnm> decode(const Bytes& file) {
  rst_register_formats();
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  std::unique_ptr<RstRead, RstEnd> reader(RstReadRaster::create(&storage, 1));
  if (!reader) return std::nullopt;
  return RstTestPnm::from_node(reader.get());
}

// The code comes from an outside encoder, so a mistake shared by an encoder and decoder of our own
// cannot hide. Reversing its bits gives the byte order EDMICS stores, which the reader has to
// undo.
TEST(RstReadEdmicsMMR, DecodesTheBitReversedCodeOfALibtiffStrip) {
  RstTestTempDir dir;
  const RstTestPnm image = rst_bilevel_test::page(1728, 2200, 3);
  const auto g4 = rst_bilevel_test::g4_by_tiffcp(image, dir);
  ASSERT_TRUE(g4) << "pnmtotiff, tiffcp, tiffinfo and tifftopnm are needed";
  // Shows that the fixture itself kept the page, so a later mismatch points at the EDMICS chain.
  ASSERT_EQ(g4->decoded.rows, image.rows);
  const Bytes file = concat(mmr_header(1728, 2200), rst_bilevel_test::bit_reversed(g4->code));

  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstTestReportScope reports;
  std::unique_ptr<RstReadEdmicsMMRHeader> header(RstReadEdmicsMMR::private_header(&storage));
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->third.width, 1728u);
  EXPECT_EQ(header->third.height, 2200u);
  // The third record ends at byte 740, where the code begins; the chain reads on from this
  // position.
  EXPECT_EQ(storage.tell(), 740);
  const auto decoded = decode(file);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->width, 1728u);
  EXPECT_EQ(decoded->rows, g4->decoded.rows);
  EXPECT_TRUE(reports.messages().empty());
}

struct ProbeCase {
  const char* name;
  Bytes file;
  int status;
};

// Recognition needs the first four bytes: with three the file is simply another format (-12), with
// four good ones it is EDMICS and whatever is lacking makes it cut short (-11). Dimensions are
// judged only on complete records, which gives -13.
TEST(RstReadEdmicsMMRHeader, RecordTests) {
  Bytes second_bad = mmr_header(8, 8);
  put_be(second_bad, 132, 0x1234, 4);  // neither kind -2 nor word 1
  Bytes third_word = mmr_header(8, 8);
  put_be(third_word, 608, 0x00000001, 4);  // kind 0, word 1: accepted
  Bytes first_word = mmr_header(8, 8);
  // Stored as 00 00 00 01: the first half is not -2 (0xFFFE), but the second half is 1, and one
  // match is enough. "GIF8" gives 0x4749 and 0x4638 and matches neither.
  put_be(first_word, 0, 0x00000001, 4);
  Bytes not_edmics = mmr_header(8, 8);
  put_be(not_edmics, 0, 0x47494638, 4);  // "GIF8"
  const Bytes whole = mmr_header(8, 8);
  const std::vector<ProbeCase> cases = {
      {"three records", whole, 1},
      {"first word 0x0000, second word 1", first_word, 1},
      {"third record passes on its word", third_word, 1},
      {"second record fails its test", second_bad, -12},
      {"another format", not_edmics, -12},
      {"three bytes", Bytes(whole.begin(), whole.begin() + 3), -12},
      {"cut in the first record", Bytes(whole.begin(), whole.begin() + 4), -11},
      {"cut at the second record", Bytes(whole.begin(), whole.begin() + 132), -11},
      {"cut in the third record", Bytes(whole.begin(), whole.begin() + 739), -11},
      {"width 0", mmr_header(0, 8), -13},
      {"height past the limit", mmr_header(0xFFFFFFFF, 0xFFFFFFFF), -13},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ByteArrayInputStorage storage(c.file.data(), int64_t(c.file.size()));
    RstReadEdmicsMMRHeader header(storage);
    EXPECT_EQ(header.status, c.status);
    // The constructor has moved the position, and the probe reads from wherever the storage
    // stands.
    storage.seek(0);
    RstTestReportScope reports;
    std::unique_ptr<RstReadEdmicsMMRHeader> probed(RstReadEdmicsMMR::private_header(&storage));
    EXPECT_EQ(probed != nullptr, c.status == 1);
    // A file of another format is an ordinary outcome while formats are being tried, so it must
    // leave no error behind; the other refusals must name the probe.
    if (c.status == -12) {
      EXPECT_TRUE(reports.errors().empty());
    }
    if (c.status < 0 && c.status != -12) {
      EXPECT_TRUE(reports.has_error(c.status, "RstReadEdmicsMMR"));
    }
  }
}

// The record length of 132 equals the bytes read, so it counts the whole record. An empty storage
// gives 0 bytes and -12, not -11, since nothing was recognised.
TEST(RstReadEdmicsMMRFileDesc, ReadReturnsTheBytesRead) {
  const Bytes whole = mmr_header(8, 8);
  ByteArrayInputStorage storage(whole.data(), int64_t(whole.size()));
  RstReadEdmicsMMRFileDesc desc;
  EXPECT_EQ(desc.read(storage), 132);
  EXPECT_EQ(desc.status, 1);
  EXPECT_EQ(desc.record_length, 132u);
  ByteArrayInputStorage empty(whole.data(), int64_t{0});
  RstReadEdmicsMMRFileDesc none;
  EXPECT_EQ(none.read(empty), 0);
  EXPECT_EQ(none.status, -12);
}

// The parameter is the entry count of the tagged form, or -1 for the Sane form, which has no such
// count.
class EdmicsRLCForms : public ::testing::TestWithParam<int> {};

// Run-length code in both forms decodes to its source page.
TEST_P(EdmicsRLCForms, DecodeToTheSource) {
  const RstTestPnm image = rst_bilevel_test::page(301, 47, 11);
  const Bytes code = rst_bilevel_test::rlc_code(image);
  const int n = GetParam();
  const Bytes file = n < 0 ? rlc_sane(301, 47, code) : rlc_tagged(301, 47, uint32_t(n), code);
  ByteArrayInputStorage storage(file.data(), int64_t(file.size()));
  RstReadEdmicsRLCHeader header(storage);
  ASSERT_EQ(header.status, 1);
  // The tagged header takes 24 bytes and 8 for each entry: 24 for a count of 0, 48 for 3. The Sane
  // header always ends at 524.
  EXPECT_EQ(storage.tell(), n < 0 ? 524 : 24 + 8 * n);
  EXPECT_EQ(header.width, 301);
  EXPECT_EQ(header.height, 47);
  RstTestReportScope reports;
  const auto decoded = decode(file);
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded->rows, image.rows);
  EXPECT_TRUE(reports.messages().empty());
  // The run-length variant stops at run-length lines.
  storage.seek(0);
  // Reading the header a second time brings the storage back to the first code byte, where the
  // run-length chain must start.
  RstReadEdmicsRLCHeader again(storage);
  std::unique_ptr<RstRead, RstEnd> runs(RstReadEdmicsRLCAndConvertToRLE::create(&storage, &again));
  ASSERT_NE(runs, nullptr);
  EXPECT_EQ(RstHeader(*runs).encode_type, RstEncodeType::kRunLength);
}

INSTANTIATE_TEST_SUITE_P(Forms, EdmicsRLCForms, ::testing::Values(-1, 0, 3));

TEST(RstReadEdmicsRLCHeader, TagsAndCounts) {
  const Bytes code = {0, 0};
  Bytes space_tag = rlc_tagged(8, 1, 0, code);
  put_be(space_tag, 0, 0x524C4320, 4);
  Bytes far = rlc_tagged(8, 1, 3, code);
  put_be(far, 16, 4, 4);  // 24 + 32 bytes would be needed, 50 are there
  Bytes huge = rlc_tagged(8, 1, 3, code);
  // In 32-bit arithmetic 24 + 8 * 0xFFFFFFFF would wrap to 16 and seem to fit into the 50 bytes;
  // -11 is expected because the true size is far past the end.
  put_be(huge, 16, 0xFFFFFFFF, 4);
  const Bytes sane = rlc_sane(8, 1, code);
  const std::vector<ProbeCase> cases = {
      {"RLC and a blank is another format", space_tag, -12},
      {"count reaching past the end", far, -11},
      {"count of 2^32 - 1", huge, -11},
      {"three bytes", Bytes(sane.begin(), sane.begin() + 3), -12},
      {"cut in the Sane header", Bytes(sane.begin(), sane.begin() + 300), -11},
      {"cut before the count", Bytes(far.begin(), far.begin() + 18), -11},
      {"width 0", rlc_sane(0, 1, code), -13},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.name);
    ByteArrayInputStorage storage(c.file.data(), int64_t(c.file.size()));
    RstReadEdmicsRLCHeader header(storage);
    EXPECT_EQ(header.status, c.status);
    storage.seek(0);
    RstTestReportScope reports;
    std::unique_ptr<RstReadEdmicsRLCHeader> probed(RstReadEdmicsRLC::private_header(&storage));
    // The table holds no good header, so the probe has to refuse each case.
    EXPECT_EQ(probed, nullptr);
    if (c.status == -12) {
      EXPECT_TRUE(reports.errors().empty());
    }
    if (c.status != -12) {
      EXPECT_TRUE(reports.has_error(c.status, "RstReadEdmicsRLC"));
    }
  }
}

// Three bytes cannot fill a first 4-byte word. Each registered format has to decline them without
// an error, or the count of one below would not hold.
TEST(RstReadEdmics, AStorageUnderFourBytesIsNotEdmics) {
  rst_register_formats();
  const Bytes three = {0xFF, 0xFF, 0x00};
  ByteArrayInputStorage storage(three.data(), int64_t{3});
  RstTestReportScope reports;
  EXPECT_EQ(RstReadRaster::create(&storage, 1), nullptr);
  // Only the factory's own verdict: no format took the bytes for its own.
  ASSERT_EQ(reports.errors().size(), 1u);
  EXPECT_TRUE(reports.has_error(-12, "RstReadRaster::create()"));
}

TEST(RstReadEdmics, CreatesCheckTheirArguments) {
  RstTestReportScope reports;
  EXPECT_EQ(RstReadEdmicsMMR::create(nullptr, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadEdmicsMMR::create()"));
  EXPECT_EQ(RstReadEdmicsRLC::create(nullptr, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadEdmicsRLC::create()"));
  // 800 bytes are more than the 740 of an MMR header, so the refusals below come from the content
  // and not from a short file.
  const Bytes junk(800, 'x');
  ByteArrayInputStorage storage(junk.data(), int64_t(junk.size()));
  EXPECT_EQ(RstReadEdmicsMMR::create(&storage, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-12, "RstReadEdmicsMMR::create()"));
  storage.seek(0);
  EXPECT_EQ(RstReadEdmicsRLC::create(&storage, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-12, "RstReadEdmicsRLC::create()"));
  // The run-length variants do not probe for themselves, so a missing header is a bad argument
  // (-2) even with a good storage, where the raw variants answer -12.
  EXPECT_EQ(RstReadEdmicsMMRAndConvertToRLE::create(&storage, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadEdmicsMMRAndConvertToRLE::create()"));
  EXPECT_EQ(RstReadEdmicsRLCAndConvertToRLE::create(&storage, nullptr), nullptr);
  EXPECT_TRUE(reports.has_error(-2, "RstReadEdmicsRLCAndConvertToRLE::create()"));
}

// Every truncation of each form gives a report or the whole page.
TEST(RstReadEdmics, EveryTruncationIsReported) {
  RstTestTempDir dir;
  // A small page keeps this affordable, as the file is decoded once for each of its lengths.
  const RstTestPnm image = rst_bilevel_test::page(90, 20, 17);
  const auto g4 = rst_bilevel_test::g4_by_tiffcp(image, dir);
  ASSERT_TRUE(g4);
  const Bytes rlc = rst_bilevel_test::rlc_code(image);
  const std::vector<Bytes> files = {
      concat(mmr_header(90, 20), rst_bilevel_test::bit_reversed(g4->code)), rlc_sane(90, 20, rlc),
      rlc_tagged(90, 20, 3, rlc)};
  for (const Bytes& file : files) {
    for (size_t size = 0; size < file.size(); ++size) {
      SCOPED_TRACE(testing::Message() << "file of " << file.size() << " cut at " << size);
      const Bytes cut(file.begin(), file.begin() + size);
      RstTestReportScope reports;
      const auto decoded = decode(cut);
      // A cut may take away only bytes that the decoder can do without; a complete page needs no
      // report.
      if (decoded && decoded->rows == image.rows) continue;
      // Either list will do, a message or an error; what must not happen is a missing or wrong
      // page with both empty.
      EXPECT_FALSE(reports.messages().empty() && reports.errors().empty());
    }
  }
}

}  // namespace
