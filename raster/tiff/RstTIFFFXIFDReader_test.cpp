/*
 * Builds small TIFF files in memory and reads them back to check the TIFF-FX tags, the global
 * parameters IFD and the Lab sub-sampling. Most tests go through the TiffTestRead helper; those
 * that need the return value of read_ifd or the reader itself drive an RstReadTIFFFXHeader
 * directly. Entries are written as tag, type and values.
 */
#include "raster/tiff/RstTIFFFXIFDReader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "raster/core/testing/RstTestReportScope.h"
#include "raster/tiff/RstReadTIFFGlobalParameters.h"
#include "raster/tiff/testing/TiffTestRead.h"

namespace {

// The values differ from the defaults of a new global-parameters object, so expect_global cannot
// pass on an object that was made but never filled.
const std::vector<TiffTestEntry> kGlobalEntries = {
    {401, 4, {1}}, {402, 1, {2}}, {403, 4, {0x42}}, {404, 1, {'1', '9', '9', '8'}}, {405, 1, {3}}};

// A page pointing at a global parameters IFD of `global` entries, with
// `page_extra` entries in the page IFD after GlobalParametersIFD.
std::vector<uint8_t> fx_file(const std::vector<TiffTestEntry>& global,
                             const std::vector<TiffTestEntry>& page_extra = {}) {
  TiffTestFile f;
  std::vector<TiffTestEntry> page = tiff_test_page(8);
  // The zero is a placeholder: the offset of the second IFD is known only after both have been
  // added, and is patched in below.
  page.push_back({400, 4, {0}});
  for (const TiffTestEntry& e : page_extra) page.push_back(e);
  f.add_ifd(page);
  f.add_ifd(global);
  f.entry(0, 400).values = {f.ifd_offset(1)};
  return f.bytes();
}

// ASSERT_NE leaves only this function on null, which protects the lines below it but does not stop
// the calling test.
void expect_global(const RstTIFFGlobalParameters* g) {
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->profile_type, 1u);
  EXPECT_EQ(g->fax_profile, 2u);
  EXPECT_EQ(g->coding_methods, 0x42u);
  EXPECT_EQ(g->version_year, (std::vector<uint8_t>{'1', '9', '9', '8'}));
  EXPECT_EQ(g->mode_number, 3u);
}

TEST(RstTIFFFXIFDReaderTest, ReadsTheGlobalParametersIFD) {
  TiffTestRead file(fx_file(kGlobalEntries));
  auto h = file.page(1);
  EXPECT_EQ(h->status, 1);
  expect_global(h->global_parameters());
}

// Tag 256 belongs to a page, not to global parameters. It makes the whole global object go, while
// the page keeps status 1 and nothing is reported.
TEST(RstTIFFFXIFDReaderTest, ForeignTagInTheGlobalIFDDropsTheParameters) {
  std::vector<TiffTestEntry> global = kGlobalEntries;
  global.push_back({256, 3, {1}});
  TiffTestRead file(fx_file(global));
  RstTestReportScope reports;
  auto h = file.page(1);
  EXPECT_EQ(h->status, 1);
  EXPECT_EQ(h->global_parameters(), nullptr);
  EXPECT_TRUE(reports.messages().empty());
}

// The page's 401 = 7 is taken first, as it follows tag 400. The IFD read afterwards puts a new
// object in place, so profile_type ends as 1.
TEST(RstTIFFFXIFDReaderTest, GlobalTagsInThePageAfterTheIFDTagAreReplaced) {
  TiffTestRead file(fx_file(kGlobalEntries, {{401, 4, {7}}}));
  auto h = file.page(1);
  expect_global(h->global_parameters());
}

// With no tag 400 the offset stays 0, so tag 401 finds no taker and read_ifd returns 0. The width
// read before it stays in the header.
TEST(RstTIFFFXIFDReaderTest, GlobalTagWithoutTheIFDTagIsNotTaken) {
  TiffTestFile f;
  std::vector<TiffTestEntry> page = tiff_test_page(8);
  page.push_back({401, 4, {7}});
  f.add_ifd(page);
  const std::vector<uint8_t> bytes = f.bytes();
  ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(bytes.size()));
  RstReadTIFFFXHeader h;
  EXPECT_EQ(h.read_ifd(storage, RstTIFFTypes::kLittleEndian, f.ifd_offset(0), 2), 0u);
  EXPECT_EQ(h.global_parameters(), nullptr);
  EXPECT_EQ(h.image_width, 64u);
}

TEST(RstTIFFFXIFDReaderTest, DecodePairs) {
  struct Case {
    uint32_t values;
    size_t pairs;
  };
  // Even, odd and too few values: 7 / 2 gives 3 pairs, and 1 / 2 gives none.
  for (const Case& c : {Case{6, 3}, Case{7, 3}, Case{1, 0}}) {
    SCOPED_TRACE(c.values);
    std::vector<uint32_t> words;
    // Value i is the fraction -i / (i + 1), so each is different and a swapped or shifted read
    // shows up. Pair 1 must be -2/3 and -3/4.
    for (uint32_t i = 0; i < c.values; ++i) {
      words.push_back(static_cast<uint32_t>(-static_cast<int32_t>(i)));
      words.push_back(i + 1);
    }
    std::vector<TiffTestEntry> page = tiff_test_page(8);
    page.push_back({433, 10, words});
    TiffTestFile f;
    f.add_ifd(page);
    TiffTestRead file(f.bytes());
    auto h = file.page(1);
    ASSERT_EQ(h->decode.size(), c.pairs);
    for (size_t i = 0; i < c.pairs; ++i) {
      EXPECT_EQ(h->decode[i].minimum,
                (RstRational{static_cast<uint32_t>(-static_cast<int32_t>(2 * i)),
                             static_cast<uint32_t>(2 * i + 1)}));
      EXPECT_EQ(h->decode[i].maximum,
                (RstRational{static_cast<uint32_t>(-static_cast<int32_t>(2 * i + 1)),
                             static_cast<uint32_t>(2 * i + 2)}));
    }
  }
}

// An unexpected type is reported, as 13 for SHORT and -13 for BYTE, but the value is stored all
// the same.
TEST(RstTIFFFXIFDReaderTest, TIFFFXFieldsAndTheirTypeChecks) {
  struct Case {
    const char* name;
    TiffTestEntry entry;
    std::vector<int> codes;
  };
  const Case cases[] = {
      {"StripRowCounts as LONG", {559, 4, {4}}, {}},
      {"StripRowCounts as SHORT", {559, 3, {4}}, {13}},
      {"StripRowCounts as BYTE", {559, 1, {4}}, {-13}},
      {"ImageLayer", {34732, 3, {2, 1}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<TiffTestEntry> page = tiff_test_page(8);
    page.push_back(c.entry);
    // These two entries are the same in every row and show that the other tags are still read when
    // the first one draws a report.
    page.push_back({326, 3, {5}});
    page.push_back({434, 3, {0, 255}});
    TiffTestFile f;
    f.add_ifd(page);
    TiffTestRead file(f.bytes());
    RstTestReportScope reports;
    auto h = file.page(1);
    std::vector<int> codes;
    for (const auto& m : reports.messages()) codes.push_back(m.code);
    EXPECT_EQ(codes, c.codes);
    const std::vector<uint32_t> values(c.entry.values.begin(), c.entry.values.end());
    EXPECT_EQ(c.entry.tag == 559 ? h->strip_row_counts : h->image_layer, values);
    EXPECT_EQ(h->bad_fax_lines, 5u);
    EXPECT_EQ(h->default_image_color, (std::vector<uint16_t>{0, 255}));
  }
}

TEST(RstTIFFFXIFDReaderTest, LabPagesGetTheirSubSampling) {
  struct Case {
    uint32_t byte_count;
    std::vector<uint16_t> subsampling;
  };
  // 768 bytes match 64 pixels of 3 bytes over 4 rows, so the page counts as not sub-sampled; 10
  // bytes match nothing and give the 2, 2 fallback.
  for (const Case& c : {Case{64 * 3 * 4, {1, 1}}, Case{10, {2, 2}}}) {
    SCOPED_TRACE(c.byte_count);
    std::vector<TiffTestEntry> page = tiff_test_page(8);
    tiff_test_set(page, {262, 3, {10}});
    tiff_test_set(page, {277, 3, {3}});
    tiff_test_set(page, {258, 3, {8, 8, 8}});
    tiff_test_set(page, {279, 4, {c.byte_count}});
    TiffTestFile f;
    f.add_ifd(page);
    const std::vector<uint8_t> bytes = f.bytes();
    ByteArrayInputStorage storage(bytes.data(), static_cast<int64_t>(bytes.size()));
    RstReadTIFFFXHeader h;
    ASSERT_NE(h.read_ifd(storage, RstTIFFTypes::kLittleEndian, f.ifd_offset(0), 2), 0u);
    RstTIFFDataInput in(&storage, 1);
    // Called directly, since the sub-sampling is filled in by this check and not while the tags
    // are read.
    EXPECT_TRUE(h.fx_reader()->validate_with_global_parameters(2, in));
    EXPECT_EQ(h.ycbcr_subsampling, c.subsampling);
  }
}

}  // namespace
