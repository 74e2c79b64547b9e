/*
 * Exercises how a TIFF page header is filled, checked, turned into a sorted tag list and given
 * file offsets, without writing to storage. Many tests start from the MMR page fixture or the RGB
 * strip helper, change a few fields, run one step and compare what it leaves behind. The steps
 * build on one another: the strip vectors are sized first, the entry list points at them, the IFD
 * size follows from the list, and the layout adds that size to the page's position. The later
 * tests start from a link description and check which links a Compression accepts and which fields
 * they set. Where the reported code matters, a report scope is opened before the call that fails.
 */
#include "raster/tiff/RstWriteTIFFHeader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/tiff/testing/TiffTestPages.h"

namespace {

// 100 x 10 RGB pixels of 8 bits in strips of 4 rows.
void set_rgb_strips(RstWriteTIFFHeader& h) {
  // A row of 100 pixels with three 8-bit samples takes 300 bytes, so the strips of 4, 4 and 2 rows
  // take 1200, 1200 and 600 bytes. Compression is not touched here, so a case that wants coded
  // strips sets it itself.
  h.image_width = 100;
  h.image_length = 10;
  h.samples_per_pixel = 3;
  h.bits_per_sample = {8, 8, 8};
  h.photometric_interpretation = 2;
  h.rows_per_strip_ = 4;
}

// Reads the entry list as it stands and builds nothing: before create_ifd, or a call that builds
// the list such as ifd_size, the result is empty.
std::vector<uint32_t> tags_of(const RstWriteTIFFHeader& h) {
  std::vector<uint32_t> tags;
  for (const auto& e : h.ifd().entries) tags.push_back(e.tag);
  return tags;
}

// The pointer returned leads into the header's own entry list, so it must not be kept across a
// change to the header followed by a rebuild. Null means the tag is not written, which several
// tests rely on as a result.
const RstWriteTIFFIFDEntry* find_entry(const RstWriteTIFFHeader& h, uint32_t tag) {
  for (const auto& e : h.ifd().entries) {
    if (e.tag == tag) return &e;
  }
  return nullptr;
}

TEST(RstWriteTIFFHeaderTest, FreshHeader) {
  RstWriteTIFFHeader h;
  EXPECT_EQ(h.byte_order, 0x4949);
  EXPECT_TRUE(h.ifd().entries.empty());
  EXPECT_EQ(h.next_ifd_offset(), 0u);
  EXPECT_EQ(h.strip_offsets_position, 0u);
  EXPECT_EQ(h.current_strip, 0u);
  EXPECT_TRUE(h.children.empty());
  EXPECT_EQ(h.global_parameters(), nullptr);
  // The factory hands over a raw pointer that the caller owns, hence the unique_ptr. The cast
  // below shows that the override yields the write-side type although the signature names the base
  // class.
  std::unique_ptr<RstTIFFGlobalParameters> made(h.create_global_parameters());
  ASSERT_NE(made, nullptr);
  EXPECT_NE(dynamic_cast<RstWriteTIFFGlobalParameters*>(made.get()), nullptr);
}

// The two "after" fields hold what the call must leave in the header. A false `result` also stands
// for exactly one warning, as the loop below counts them.
struct StripAttrsCase {
  const char* name;
  uint32_t length;
  uint32_t rows_per_strip;
  std::vector<uint32_t> strip_row_counts;
  uint32_t rows_per_strip_after;
  std::vector<uint32_t> strip_row_counts_after;
  bool result;
};

// StripRowCounts win over RowsPerStrip only when they add up to the length: 10 + 20 = 30 is kept
// with RowsPerStrip still 0, while 10 + 10 = 20 against 30 drops the counts and falls back to one
// strip of 30 rows. Zero rows per strip is filled in with the length but does not count as a
// repair, so it returns true without a warning. 100 rows for a length of 50 is cut to 50 and does
// count. For the open length 0xFFFFFFFF, 16 rows per strip stay as given.
TEST(RstWriteTIFFHeaderTest, ValidateStripAttrsRepairsRowsPerStrip) {
  const StripAttrsCase cases[] = {
      {"counts do not add up", 30, 0, {10, 10}, 30, {}, false},
      {"counts add up", 30, 0, {10, 20}, 0, {10, 20}, true},
      {"zero rows per strip", 50, 0, {}, 50, {}, true},
      {"rows per strip too large", 50, 100, {}, 50, {}, false},
      {"rows per strip fits", 50, 16, {}, 16, {}, true},
      {"rows per strip equals length", 50, 50, {}, 50, {}, true},
      {"open length", 0xFFFFFFFFu, 16, {}, 16, {}, true},
      {"open length, zero rows", 0xFFFFFFFFu, 0, {}, 0xFFFFFFFFu, {}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstWriteTIFFHeader h;
    h.image_length = c.length;
    h.rows_per_strip_ = c.rows_per_strip;
    h.strip_row_counts = c.strip_row_counts;
    EXPECT_EQ(h.validate_strip_attrs(), c.result);
    // Each repair is a warning 202.
    const auto heard = reports.messages();
    EXPECT_EQ(heard.size(), c.result ? 0u : 1u);
    for (const auto& m : heard) EXPECT_EQ(m.code, 202);
    EXPECT_TRUE(reports.errors().empty());
    EXPECT_EQ(h.rows_per_strip_, c.rows_per_strip_after);
    EXPECT_EQ(h.strip_row_counts, c.strip_row_counts_after);
  }
}

// `byte_counts` is the expected vector after the call for failing cases too, which shows how far
// the check got before it refused.
struct AttributesCase {
  const char* name;
  std::function<void(RstWriteTIFFHeader&)> setup;
  bool result;
  std::vector<uint32_t> byte_counts;
};

// Sizes are computed only for uncompressed strips: 8 one-bit pixels make one byte per row, so row
// counts {3, 7} give {3, 7} bytes. A coded strip or an open length gets 0, meaning not known yet.
// One row of 0xFFFFFFFF pixels with four 16-bit samples needs 8 bytes per pixel, far beyond 32
// bits; it is refused after the vector was sized, hence {0}. 0xFFFFFFF0 one-row strips would need
// 4 bytes each just for their offsets; that is refused while the vector is still empty, so no huge
// allocation is made.
TEST(RstWriteTIFFHeaderTest, ValidateAttributesSizesTheStripVectors) {
  const auto rgb = set_rgb_strips;
  const AttributesCase cases[] = {
      {"uncompressed strips get their sizes", rgb, true, {1200, 1200, 600}},
      {"coded strips stay open",
       [&](auto& h) {
         rgb(h);
         h.set_compression(32773);
       },
       true,
       {0, 0, 0}},
      {"given byte counts stay",
       [&](auto& h) {
         rgb(h);
         h.strip_byte_counts = {1, 2, 3};
       },
       true,
       {1, 2, 3}},
      {"strip row counts",
       [](auto& h) {
         h.image_width = 8;
         h.image_length = 10;
         h.strip_row_counts = {3, 7};
       },
       true,
       {3, 7}},
      {"one strip, open length",
       [](auto& h) {
         h.image_width = 8;
         h.image_length = 0xFFFFFFFFu;
       },
       true,
       {0}},
      {"zero length", [](auto& h) { h.image_width = 8; }, false, {}},
      {"zero width", [](auto& h) { h.image_length = 8; }, false, {}},
      {"byte counts for another strip count",
       [&](auto& h) {
         rgb(h);
         h.strip_byte_counts = {1, 2};
       },
       false,
       {1, 2}},
      {"strips and tiles",
       [&](auto& h) {
         rgb(h);
         h.tile_width = 16;
       },
       false,
       {}},
      {"old-style JPEG of a palette image",
       [&](auto& h) {
         rgb(h);
         h.set_compression(6);
         h.photometric_interpretation = 3;
       },
       false,
       {}},
      {"uncompressed strip beyond 4 GiB",
       [](auto& h) {
         h.image_width = 0xFFFFFFFFu;
         h.image_length = 1;
         h.samples_per_pixel = 4;
         h.bits_per_sample = {16, 16, 16, 16};
       },
       false,
       {0}},
      {"more strips than a file can point at",
       [](auto& h) {
         h.image_width = 1;
         h.image_length = 0xFFFFFFF0u;
         h.rows_per_strip_ = 1;
       },
       false,
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstWriteTIFFHeader h;
    c.setup(h);
    EXPECT_EQ(h.validate_attributes(), c.result);
    EXPECT_EQ(h.strip_byte_counts, c.byte_counts);
    // Offsets are checked only on success: there the vector must match the byte counts in length
    // and hold zeros, since offsets are assigned by the layout and not by this check.
    if (c.result) {
      EXPECT_EQ(h.strip_offsets, std::vector<uint32_t>(c.byte_counts.size(), 0));
      EXPECT_EQ(h.jpeg_interchange_format, 0u);
    }
  }
}

// A subsampling of {2, 2} survives for photometric 6, 9 and 10 and is cleared for 0, 1, 2, 5 and
// 8. Clearing is silent: the call still returns true, so a stale value from an earlier colour type
// does not block the page.
TEST(RstWriteTIFFHeaderTest, ValidateAttributesKeepsSubsamplingOnlyForYCbCrAndLab) {
  const std::pair<uint32_t, bool> cases[] = {{0, false}, {1, false}, {2, false}, {5, false},
                                             {6, true},  {8, false}, {9, true},  {10, true}};
  for (const auto& [photometric, kept] : cases) {
    SCOPED_TRACE(photometric);
    RstWriteTIFFHeader h = tiff_test_mmr_page(8, 8, 200);
    h.photometric_interpretation = photometric;
    h.ycbcr_subsampling = {2, 2};
    EXPECT_TRUE(h.validate_attributes());
    EXPECT_EQ(h.ycbcr_subsampling.empty(), !kept);
  }
}

TEST(RstWriteTIFFHeaderTest, ValidateAttributesGivesEveryChildASubIFDSlot) {
  RstWriteTIFFHeader h = tiff_test_mmr_page(8, 8, 200);
  h.children.push_back(make_counted<RstWriteTIFFHeader>());
  h.children.push_back(make_counted<RstWriteTIFFHeader>());
  // The single stale value 5 must go: the vector is rebuilt to one zero per child, so that the IFD
  // has its final size before the child offsets are known.
  h.sub_ifds = {5};
  EXPECT_TRUE(h.validate_attributes());
  EXPECT_EQ(h.sub_ifds, (std::vector<uint32_t>{0, 0}));
}

TEST(RstWriteTIFFHeaderTest, TileSpecsDescribeEachStrip) {
  RstWriteTIFFHeader h;
  set_rgb_strips(h);
  // No explicit validation comes first; the table is made on demand from the strip vectors. The
  // specs compare as byte count, width and rows, with a fourth value that is 0 here, so the last
  // strip shows up as 600 bytes and 2 rows.
  const auto table = h.tile_specs();
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 3u);
  EXPECT_EQ((*table)[0], (RstTileSpec{1200, 100, 4, 0}));
  EXPECT_EQ((*table)[1], (RstTileSpec{1200, 100, 4, 0}));
  EXPECT_EQ((*table)[2], (RstTileSpec{600, 100, 2, 0}));
  EXPECT_EQ(h.tile_specs(), table) << "kept once made";

  RstWriteTIFFHeader rows;
  rows.image_width = 8;
  rows.image_length = 10;
  rows.strip_row_counts = {3, 7};
  const auto by_counts = rows.tile_specs();
  ASSERT_TRUE(by_counts);
  ASSERT_EQ(by_counts->size(), 2u);
  EXPECT_EQ((*by_counts)[1], (RstTileSpec{7, 8, 7, 0}));

  // With Compression 6 the strip layout is ignored: 48 rows at 16 per strip would be three strips,
  // yet the table has one spec covering the whole 64 x 48 image, and its size comes from
  // JPEGInterchangeFormatLength.
  RstWriteTIFFHeader jpeg;
  jpeg.set_compression(6);
  jpeg.photometric_interpretation = 6;
  jpeg.image_width = 64;
  jpeg.image_length = 48;
  jpeg.rows_per_strip_ = 16;
  jpeg.jpeg_interchange_format_length = 999;
  const auto one = jpeg.tile_specs();
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0], (RstTileSpec{999, 64, 48, 0}));
}

// A refusal is reported, returns an empty pointer and leaves no table behind, so the second call
// on the tiled header is refused as well. Tiles give -50, while a header with no size gives -13.
TEST(RstWriteTIFFHeaderTest, TileSpecsRefuseWhatCannotBeWritten) {
  RstTestReportScope reports;
  RstWriteTIFFHeader tiled = tiff_test_mmr_page(64, 64, 200);
  tiled.tile_width = 16;
  tiled.tile_length = 16;
  tiled.rows_per_strip_ = 64;
  EXPECT_FALSE(tiled.tile_specs());
  EXPECT_FALSE(tiled.tile_specs()) << "nothing cached";

  EXPECT_TRUE(reports.has_error(
      -50, "RstWriteTIFFHeader::tile_specs() - writing tiled image is not supported."));
  RstWriteTIFFHeader empty;
  EXPECT_FALSE(empty.tile_specs());
  EXPECT_TRUE(reports.has_error(-13, "RstWriteTIFFHeader::tile_specs()"));
}

// The 16 entries of a 1-bit MMR page, in file order, with their values.
TEST(RstWriteTIFFHeaderTest, MMRPageIFDHoldsSixteenEntries) {
  // The size is 2 bytes of entry count, 16 entries of 12 bytes and 4 bytes for the next-IFD
  // offset, 198 in all, plus two out-of-line resolutions of 8 bytes each: 214. With the IFD at 8,
  // right behind the TIFF image file header, the strip lands at 8 + 214 = 222.
  RstWriteTIFFHeader h = tiff_test_mmr_page(1728, 2200, 200);
  ASSERT_TRUE(h.create_ifd());
  EXPECT_EQ(tags_of(h), (std::vector<uint32_t>{254, 256, 257, 258, 259, 262, 266, 273, 274, 277,
                                               278, 279, 282, 283, 293, 296}));
  struct Expected {
    uint32_t tag, type, count, value;
  };
  const Expected expected[] = {
      {254, 4, 1, 0},    {256, 4, 1, 1728}, {257, 4, 1, 2200}, {259, 3, 1, 4},
      {262, 3, 1, 0},    {266, 3, 1, 1},    {274, 3, 1, 1},    {277, 3, 1, 1},
      {278, 4, 1, 2200}, {293, 4, 1, 0},    {296, 3, 1, 2},
  };
  for (const auto& x : expected) {
    SCOPED_TRACE(x.tag);
    const RstWriteTIFFIFDEntry* e = find_entry(h, x.tag);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->type, x.type);
    EXPECT_EQ(e->count, x.count);
    EXPECT_EQ(e->value, x.value);
    // Single-value fields are stored in the entry itself, so they have no data pointer. Such an
    // entry holds a copy of the field, and must be refreshed when the field changes.
    EXPECT_EQ(e->data, nullptr);
  }
  // Vector and rational fields are referenced, not copied, so the header's vectors must stay in
  // place while the list is used. A data pointer does not mean the value lies outside the entry:
  // the one BitsPerSample value has a pointer but adds nothing to the 214 bytes.
  EXPECT_EQ(find_entry(h, 258)->data, h.bits_per_sample.data());
  EXPECT_EQ(find_entry(h, 273)->data, h.strip_offsets.data());
  EXPECT_EQ(find_entry(h, 279)->data, h.strip_byte_counts.data());
  EXPECT_EQ(find_entry(h, 282)->data, &h.x_resolution);
  EXPECT_EQ(find_entry(h, 282)->type, 5u);
  EXPECT_EQ(h.ifd_size(), 214u);
  ASSERT_TRUE(h.layout(8));
  EXPECT_EQ(h.strip_offsets, std::vector<uint32_t>{222});
}

// Three strips push both LONG arrays out of the entries, 12 bytes each: 214 + 24 = 238, and the
// first strip starts at 8 + 238 = 246. The other two stay 0 because the size of the strip before
// them is unknown. JPEGInterchangeFormat receives the first strip's offset even on this MMR page.
TEST(RstWriteTIFFHeaderTest, LayoutOfThreeOpenStrips) {
  RstWriteTIFFHeader h = tiff_test_mmr_page(1728, 300, 200);
  h.rows_per_strip_ = 100;
  EXPECT_EQ(h.ifd_size(), 238u);
  ASSERT_TRUE(h.layout(8));
  EXPECT_EQ(h.strip_offsets, (std::vector<uint32_t>{246, 0, 0}));
  EXPECT_EQ(h.jpeg_interchange_format, 246u);
}

// Each offset is the one before plus that strip's byte count: 246 + 10 = 256, then 256 + 20 = 276.
// A count of 0 means unknown, so the strip itself can still be placed but the chain ends after it.
TEST(RstWriteTIFFHeaderTest, LayoutPlacesStripsWhoseOffsetsAreKnown) {
  struct Case {
    std::vector<uint32_t> byte_counts;
    std::vector<uint32_t> offsets;
  };
  const Case cases[] = {
      {{10, 20, 5}, {246, 256, 276}},
      {{10, 0, 5}, {246, 256, 0}},
      // An offset after an open one stays open: adding a count to an unknown
      // offset would point into the wrong place.
      {{0, 5, 5}, {246, 0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.byte_counts[0]);
    RstWriteTIFFHeader h = tiff_test_mmr_page(1728, 300, 200);
    h.rows_per_strip_ = 100;
    h.strip_byte_counts = c.byte_counts;
    ASSERT_TRUE(h.layout(8));
    EXPECT_EQ(h.strip_offsets, c.offsets);
  }
}

// The first header already fails because its own IFD would run past 0xFFFFFFFF. The second fails
// later: strip 1 still fits at 246 + 0xFFFFFF00 = 0xFFFFFFF6, but adding its 0x100 bytes takes
// strip 2 past 32 bits. The sum therefore has to be formed in more than 32 bits or checked for
// wrap.
TEST(RstWriteTIFFHeaderTest, LayoutRefusesOffsetsBeyondFourGiB) {
  RstWriteTIFFHeader near_end = tiff_test_mmr_page(1728, 300, 200);
  EXPECT_FALSE(near_end.layout(0xFFFFFFF0u));

  RstWriteTIFFHeader big_strips = tiff_test_mmr_page(1728, 300, 200);
  big_strips.rows_per_strip_ = 100;
  big_strips.strip_byte_counts = {0xFFFFFF00u, 0x100, 5};
  EXPECT_FALSE(big_strips.layout(8));
}

// The order in the file is page IFD, global-parameters IFD, child IFDs, then strip data. The page
// takes 18 * 12 + 6 + 16 = 238 bytes, so the global parameters start at 246. With one value set
// they take 12 + 6 = 18 bytes, which puts the child at 264, and its 214 bytes put the page's strip
// at 478.
TEST(RstWriteTIFFHeaderTest, LayoutPlacesGlobalParametersAndChildren) {
  RstWriteTIFFHeader h = tiff_test_mmr_page(1728, 2200, 200);
  RstTIFFGlobalParameters values;
  values.profile_type = 2;
  ASSERT_TRUE(h.set_global_parameters(values));
  auto child = make_counted<RstWriteTIFFHeader>(tiff_test_mmr_page(100, 100, 100));
  h.children.push_back(child);
  // 16 entries + GlobalParametersIFD + SubIFDs.
  const uint64_t page_size = h.ifd_size();
  EXPECT_EQ(page_size, 18u * 12 + 6 + 16);
  ASSERT_TRUE(h.layout(8));
  EXPECT_EQ(h.global_parameters_ifd, 8 + page_size);
  EXPECT_EQ(h.sub_ifds, std::vector<uint32_t>{static_cast<uint32_t>(8 + page_size + 18)});
  EXPECT_EQ(h.strip_offsets[0], 8 + page_size + 18 + 214);
}

// A plain page of this kind gets its first strip right behind the IFD; here the offset stays 0, to
// be filled in by strip_start. XPosition and YPosition are also written although the test sets
// neither, unlike on the plain page.
TEST(RstWriteTIFFHeaderTest, LayoutOfAnMRCLayerLeavesTheStripsOpen) {
  RstWriteTIFFHeader h = tiff_test_mmr_page(64, 64, 100);
  h.new_subfile_type = 0x10;
  h.image_layer = {1, 0};
  ASSERT_TRUE(h.layout(8));
  EXPECT_EQ(h.strip_offsets, std::vector<uint32_t>{0});
  // A background layer carries its position even at {0, 1}.
  EXPECT_NE(find_entry(h, 286), nullptr);
  EXPECT_NE(find_entry(h, 287), nullptr);
}

// `type` and `count` are compared only when `present` is true; absent cases carry zeros there.
struct EntryCase {
  const char* name;
  std::function<void(RstWriteTIFFHeader&)> change;
  uint32_t tag;
  bool present;
  uint32_t type;
  uint32_t count;
};

// Some fields are left out at their default value: Threshholding 1 and YCbCrPositioning 1 give no
// entry, 2 does. BadFaxLines and CleanFaxData of 0 are written, so for them zero counts as a set
// value. ASCII counts include the closing NUL: "abcdefgh" has 8 characters and a count of 9.
// Decode is counted in numbers, two per sample, and ColorMap has 3 * 2 values for 1-bit pixels.
// T4Options goes with Compression 3 and T6Options does not, and StripRowCounts displace
// RowsPerStrip.
TEST(RstWriteTIFFHeaderTest, ConditionalEntries) {
  const EntryCase cases[] = {
      {"threshholding 1", [](auto&) {}, 263, false, 0, 0},
      {"threshholding 2", [](auto& h) { h.threshholding = 2; }, 263, true, 3, 1},
      {"ycbcr positioning 1", [](auto&) {}, 531, false, 0, 0},
      {"ycbcr positioning 2", [](auto& h) { h.ycbcr_positioning = 2; }, 531, true, 3, 1},
      {"document name", [](auto& h) { h.document_name = "doc"; }, 269, true, 2, 4},
      {"software", [](auto& h) { h.software = "abcdefgh"; }, 305, true, 2, 9},
      {"copyright", [](auto& h) { h.copyright = "c"; }, 33432, true, 2, 2},
      {"x position",
       [](auto& h) {
         h.x_position = {1, 2};
       },
       286, true, 5, 1},
      {"no x position", [](auto&) {}, 286, false, 0, 0},
      {"T4Options for Compression 3",
       [](auto& h) {
         h.set_compression(3);
         h.t4_options = 1;
       },
       292, true, 4, 1},
      {"no T6Options for Compression 3", [](auto& h) { h.set_compression(3); }, 293, false, 0, 0},
      {"page number",
       [](auto& h) {
         h.page_number = {1, 3};
       },
       297, true, 3, 2},
      {"colour map",
       [](auto& h) {
         h.photometric_interpretation = 3;
         h.color_map = {1, 2, 3, 4, 5, 6};
       },
       320, true, 3, 6},
      {"bad fax lines", [](auto& h) { h.bad_fax_lines = 0; }, 326, true, 4, 1},
      {"clean fax data", [](auto& h) { h.clean_fax_data = 0; }, 327, true, 3, 1},
      {"consecutive bad fax lines", [](auto& h) { h.consecutive_bad_fax_lines = 3; }, 328, true, 4,
       1},
      {"sub IFDs", [](auto& h) { h.children.push_back(make_counted<RstWriteTIFFHeader>()); }, 330,
       true, 4, 1},
      {"indexed", [](auto& h) { h.indexed = 1; }, 346, true, 3, 1},
      {"global parameters", [](auto& h) { h.set_global_parameters(RstTIFFGlobalParameters()); },
       400, true, 4, 1},
      {"decode",
       [](auto& h) {
         h.decode = {{{0, 1}, {1, 1}}};
       },
       433, true, 10, 2},
      {"default image color", [](auto& h) { h.default_image_color = {0}; }, 434, true, 3, 1},
      {"old-style JPEG proc",
       [](auto& h) {
         h.set_compression(6);
         h.photometric_interpretation = 1;
       },
       512, true, 3, 1},
      {"ycbcr coefficients",
       [](auto& h) {
         h.ycbcr_coefficients = {{299, 1000}, {587, 1000}, {114, 1000}};
       },
       529, true, 5, 3},
      {"strip row counts", [](auto& h) { h.strip_row_counts = {8}; }, 559, true, 4, 1},
      {"no rows per strip with strip row counts", [](auto& h) { h.strip_row_counts = {8}; }, 278,
       false, 0, 0},
      {"icc profile",
       [](auto& h) {
         h.icc_profile = {1, 2, 3, 4, 5};
       },
       34675, true, 7, 5},
      {"image layer",
       [](auto& h) {
         h.image_layer = {2, 1};
       },
       34732, true, 4, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstWriteTIFFHeader h = tiff_test_mmr_page(8, 8, 200);
    c.change(h);
    ASSERT_TRUE(h.create_ifd());
    const RstWriteTIFFIFDEntry* e = find_entry(h, c.tag);
    ASSERT_EQ(e != nullptr, c.present);
    if (e) {
      EXPECT_EQ(e->type, c.type);
      EXPECT_EQ(e->count, c.count);
    }
    // TIFF requires ascending tags, so a new field must be appended at its numeric place in the
    // build order and not at the end.
    const auto tags = tags_of(h);
    EXPECT_TRUE(std::is_sorted(tags.begin(), tags.end()));
  }
}

// These tags are written with a count that does not come from the vector's own length, so a short
// vector would be read past its end. Three samples need six Decode numbers, for example, and the
// case supplies two. The refusal carries through: the size is 0 and the layout fails, so a caller
// who skips create_ifd still sees the failure.
TEST(RstWriteTIFFHeaderTest, FixedCountFieldsThatAreTooShortAreRefused) {
  const std::pair<const char*, std::function<void(RstWriteTIFFHeader&)>> cases[] = {
      {"page number", [](auto& h) { h.page_number = {1}; }},
      {"image layer", [](auto& h) { h.image_layer = {2}; }},
      {"decode",
       [](auto& h) {
         h.samples_per_pixel = 3;
         h.bits_per_sample = {8, 8, 8};
         h.photometric_interpretation = 10;
         h.decode = {{{0, 1}, {100, 1}}};
       }},
      {"default image color",
       [](auto& h) {
         h.samples_per_pixel = 3;
         h.bits_per_sample = {8, 8, 8};
         h.photometric_interpretation = 2;
         h.default_image_color = {0, 0};
       }},
      {"bits per sample",
       [](auto& h) {
         h.samples_per_pixel = 3;
         h.photometric_interpretation = 2;
       }},
      {"ycbcr coefficients",
       [](auto& h) {
         h.ycbcr_coefficients = {{1, 1}, {1, 1}};
       }},
      {"ycbcr subsampling",
       [](auto& h) {
         h.photometric_interpretation = 6;
         h.ycbcr_subsampling = {1};
       }},
  };
  for (const auto& [name, change] : cases) {
    SCOPED_TRACE(name);
    RstTestReportScope reports;
    RstWriteTIFFHeader h = tiff_test_mmr_page(8, 8, 200);
    change(h);
    EXPECT_FALSE(h.create_ifd());
    EXPECT_EQ(h.ifd_size(), 0u);
    EXPECT_FALSE(h.layout(8));
    EXPECT_TRUE(reports.has_error(-13,
                                  "RstWriteTIFFHeader::create_ifd() - a field holds fewer values "
                                  "than its tag is written with."));
  }
}

TEST(RstWriteTIFFHeaderTest, TheEntryListFollowsTheHeader) {
  RstWriteTIFFHeader h = tiff_test_mmr_page(8, 8, 200);
  RstTIFFGlobalParameters values;
  ASSERT_TRUE(h.set_global_parameters(values));
  // Here the page has 17 entries, 17 * 12 + 6 + 16 = 226 bytes. The global-parameters IFD has a
  // place of its own and is not part of this size.
  const uint64_t before = h.ifd_size();
  // A change the snapshot compares rebuilds the list.
  h.software = "0123456789";
  // One more entry takes 12 bytes; the ten characters and their NUL take 11, padded to 12 so that
  // the next value starts at an even offset.
  EXPECT_EQ(h.ifd_size(), before + 12 + 12);
  // So does one it does not compare: the entries never point at values that
  // are gone.
  h.icc_profile.assign(100, 7);
  // The profile adds an entry of 12 bytes and 100 bytes of data, already even and so without a
  // pad. Assigning it may move the vector's storage, which is why the pointer in the entry is
  // checked as well.
  EXPECT_EQ(h.ifd_size(), before + 24 + 12 + 100);
  EXPECT_EQ(find_entry(h, 34675)->data, h.icc_profile.data());
  h.icc_profile.clear();
  EXPECT_EQ(h.ifd_size(), before + 24);
  EXPECT_EQ(find_entry(h, 34675), nullptr);
}

// Children and global parameters are shared by pointer, so a change made through one header shows
// in the other. The strip table is copied, since the specs are equal but the object differs, and
// the patch positions come along. The entry list is not copied because its data pointers would
// lead into the source's vectors.
TEST(RstWriteTIFFHeaderTest, AssignmentSharesChildrenAndCopiesTheStripTable) {
  RstWriteTIFFHeader a = tiff_test_mmr_page(8, 8, 200);
  a.children.push_back(make_counted<RstWriteTIFFHeader>());
  a.set_global_parameters(RstTIFFGlobalParameters());
  a.strip_offsets_position = 150;
  a.current_strip = 1;
  const auto table = a.tile_specs();
  ASSERT_TRUE(table);
  ASSERT_TRUE(a.create_ifd());

  RstWriteTIFFHeader b(a);
  EXPECT_EQ(b.children, a.children);
  EXPECT_EQ(b.global_parameters(), a.global_parameters());
  EXPECT_EQ(b.strip_offsets_position, 150u);
  EXPECT_EQ(b.current_strip, 1u);
  ASSERT_TRUE(b.tile_specs());
  EXPECT_NE(b.tile_specs(), table);
  EXPECT_EQ(b.tile_specs()->specs(), table->specs());
  EXPECT_TRUE(b.ifd().entries.empty()) << "the IFD is not copied";

  RstTestReportScope reports;
  RstWriteTIFFHeader c;
  c = RstWriteTIFFHeader();
  // The header has no size, so asking for the table tries to build one and is refused; the scope
  // above takes up that report.
  EXPECT_FALSE(c.tile_specs()) << "no table when the source has none";
}

// The source holds base-class global parameters, which cannot build entries. The copy therefore
// makes a write-side object with the same values instead of sharing the pointer, and makes none
// when the source has none.
TEST(RstWriteTIFFHeaderTest, CopyFromATIFFFXHeaderMakesWriteSideGlobalParameters) {
  RstTIFFFXHeader read(0x4D4D);
  read.image_width = 5;
  read.global_parameters_ = make_counted<RstTIFFGlobalParameters>();
  read.global_parameters_->profile_type = 2;
  RstWriteTIFFHeader h(read);
  EXPECT_EQ(h.image_width, 5u);
  EXPECT_EQ(h.byte_order, 0x4D4D);
  ASSERT_NE(h.write_global_parameters(), nullptr);
  EXPECT_NE(h.global_parameters(), read.global_parameters());
  EXPECT_EQ(h.global_parameters()->profile_type, 2u);

  RstWriteTIFFHeader plain(RstTIFFFXHeader(0x4949));
  EXPECT_EQ(plain.global_parameters(), nullptr);
}

// An empty set is still a valid IFD of 6 bytes, the entry count and the next-IFD offset. A new
// object counts as changed until its list has been built once, so an empty list is not mistaken
// for a finished one.
TEST(RstWriteTIFFGlobalParametersTest, EntriesOnlyForValuesThatAreSet) {
  RstWriteTIFFGlobalParameters fresh;
  EXPECT_TRUE(fresh.changed());
  ASSERT_TRUE(fresh.create_ifd());
  EXPECT_TRUE(fresh.current_ifd()->entries.empty());
  EXPECT_FALSE(fresh.changed());
  EXPECT_EQ(fresh.ifd_size(), 6u);

  RstWriteTIFFGlobalParameters g;
  g.profile_type = 2;
  g.version_year = {'1', '9', '9', '8'};
  // No create_ifd call is needed first: current_ifd builds the list when the values have changed
  // since the last build.
  ASSERT_NE(g.current_ifd(), nullptr);
  const auto& entries = g.current_ifd()->entries;
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].tag, 401u);
  EXPECT_EQ(entries[0].type, 4u);
  EXPECT_EQ(entries[0].value, 2u);
  EXPECT_EQ(entries[1].tag, 404u);
  EXPECT_EQ(entries[1].type, 1u);
  EXPECT_EQ(entries[1].count, 4u);
  // Four BYTE values just fill the 4-byte value field, so nothing is placed behind the entries and
  // the size is 2 * 12 + 6 = 30.
  EXPECT_FALSE(entries[1].values_outside_entry());
  EXPECT_EQ(g.ifd_size(), 2u * 12 + 6);

  g.fax_profile = 1;
  g.coding_methods = 6;
  // Zero is a real value for this field and yields tag 405; the unset state must stay distinct
  // from it, as the empty list of the new object shows.
  g.mode_number = 0;
  EXPECT_TRUE(g.changed());
  std::vector<uint32_t> tags;
  // The list is fetched anew after the change, because a rebuild may replace what the earlier
  // reference pointed at.
  for (const auto& e : g.current_ifd()->entries) tags.push_back(e.tag);
  EXPECT_EQ(tags, (std::vector<uint32_t>{401, 402, 403, 404, 405}));
}

// VersionYear is written as exactly four bytes, so two are refused. The failure shows in each
// accessor: no IFD and a size of 0.
TEST(RstWriteTIFFGlobalParametersTest, ShortVersionYearIsRefused) {
  RstTestReportScope reports;
  RstWriteTIFFGlobalParameters g;
  g.version_year = {'9', '8'};
  EXPECT_FALSE(g.create_ifd());
  EXPECT_EQ(g.current_ifd(), nullptr);
  EXPECT_EQ(g.ifd_size(), 0u);
  EXPECT_EQ(reports.last_error(), -13);
}

}  // namespace

namespace {

// `encode` is the coding of the data the link delivers, separate from the Compression of the file.
// The cases below use 0 for raw lines, 15 for run-length lines, 1 for MH, 2 for MR, 3 for MMR and
// 6 for T.85.
RstHeader link_of(uint32_t width, uint32_t height, uint32_t bits, uint32_t samples, int encode,
                  const RstColorType* type,
                  CountedPointer<RstColormap> map = CountedPointer<RstColormap>()) {
  return RstHeader(width, height, bits, samples, encode, type, std::move(map));
}

struct LinkCase {
  const char* name;
  uint32_t compression;
  RstHeader link;
  bool valid;
};

// Raw lines can be coded on writing, but data that is already coded must match the Compression,
// since MH data is refused for an MMR page. T.43 depends on colour type and depth together: 8-bit
// ITU Lab passes, 8-bit RGB and CIE Lab do not, and grey passes at 4 bits but not at 1. Even
// uncompressed pages have limits: 70000 samples do not fit the 16-bit SamplesPerPixel, and one
// CMYK sample without a map cannot describe a colour.
TEST(RstWriteTIFFHeaderTest, ValidLinkByCompression) {
  const auto map = make_counted<RstColormap>(8, 3, 2);
  const auto* gray = RstColorType::gray();
  const auto* white0 = RstColorType::gray_reverse();
  const LinkCase cases[] = {
      {"MMR page from raw lines", 4, link_of(64, 64, 1, 1, 0, white0), true},
      {"MMR page from run-length lines", 4, link_of(64, 64, 1, 1, 15, white0), true},
      {"MMR page from MMR data", 4, link_of(64, 64, 1, 1, 3, white0), true},
      {"MMR page from MH data", 4, link_of(64, 64, 1, 1, 1, white0), false},
      {"MMR page of 8 bits", 4, link_of(64, 64, 8, 1, 0, gray), false},
      {"MMR page with a map", 4, link_of(64, 64, 1, 1, 0, RstColorType::rgb(), map), false},
      {"T.4 from MR data", 3, link_of(64, 64, 1, 1, 2, white0), true},
      {"T.4 from MMR data", 3, link_of(64, 64, 1, 1, 3, white0), false},
      {"MH RLE from MH data", 2, link_of(64, 64, 1, 1, 1, white0), true},
      {"MH RLE from MR data", 2, link_of(64, 64, 1, 1, 2, white0), false},
      {"JPEG of 8-bit RGB", 7, link_of(64, 64, 8, 3, 0, RstColorType::rgb()), true},
      {"JPEG of 12-bit grey", 7, link_of(64, 64, 12, 1, 4, gray), true},
      {"JPEG of 16 bits", 7, link_of(64, 64, 16, 1, 0, gray), false},
      {"JPEG of two samples", 7, link_of(64, 64, 8, 2, 0, gray), false},
      {"old JPEG of Lab", 6, link_of(64, 64, 8, 3, 0, RstColorType::itu_lab()), false},
      {"JPEG of Lab", 7, link_of(64, 64, 8, 3, 0, RstColorType::itu_lab()), true},
      {"T.85 of bilevel", 9, link_of(64, 64, 1, 1, 6, white0), true},
      {"T.85 of grey", 9, link_of(64, 64, 8, 1, 0, gray), false},
      {"T.43 of 1-bit RGB", 10, link_of(64, 64, 1, 3, 0, RstColorType::rgb()), true},
      {"T.43 of 8-bit RGB", 10, link_of(64, 64, 8, 3, 0, RstColorType::rgb()), false},
      {"T.43 of 1-bit CMYK", 10, link_of(64, 64, 1, 4, 7, RstColorType::cmyk()), true},
      {"T.43 of 8-bit ITU Lab", 10, link_of(64, 64, 8, 3, 0, RstColorType::itu_lab()), true},
      {"T.43 of 8-bit CIE Lab", 10, link_of(64, 64, 8, 3, 0, RstColorType::lab()), false},
      {"T.43 of a mapped ITU Lab", 10, link_of(64, 64, 8, 1, 0, RstColorType::itu_lab(), map),
       true},
      {"T.43 of 4-bit grey", 10, link_of(64, 64, 4, 1, 0, gray), true},
      {"T.43 of 1-bit grey", 10, link_of(64, 64, 1, 1, 0, gray), false},
      {"T.43 from T.85 data", 10, link_of(64, 64, 4, 1, 6, gray), false},
      {"uncompressed of anything", 1, link_of(64, 64, 16, 3, 0, RstColorType::rgb()), true},
      {"uncompressed one-sample CMYK", 1, link_of(64, 64, 8, 1, 0, RstColorType::cmyk()), false},
      {"no samples", 1, link_of(64, 64, 8, 0, 0, gray), false},
      {"too many samples", 1, link_of(64, 64, 8, 70000, 0, gray), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstWriteTIFFHeader h;
    h.set_compression(c.compression);
    EXPECT_EQ(h.valid_link(c.link), c.valid);
  }
}

// Data coded as a whole cannot be cut at strip borders without knowing where they lie. The link's
// height of 64 at 16 rows per strip gives four strips, so four byte counts are needed, and a
// single 0 among them is enough for a refusal. The header's own length is never set here; the link
// supplies it.
TEST(RstWriteTIFFHeaderTest, CodedLinkNeedsByteCountsForSeveralStrips) {
  const RstHeader mmr = link_of(64, 64, 1, 1, 3, RstColorType::gray_reverse());
  RstWriteTIFFHeader h;
  h.set_compression(4);
  EXPECT_TRUE(h.valid_link(mmr)) << "one strip";
  h.rows_per_strip_ = 16;
  EXPECT_FALSE(h.valid_link(mmr));
  h.strip_byte_counts = {10, 10, 0, 10};
  EXPECT_FALSE(h.valid_link(mmr));
  h.strip_byte_counts = {10, 10, 10, 10};
  EXPECT_TRUE(h.valid_link(mmr));
  // Raw lines are coded per strip, so no byte counts are needed.
  h.strip_byte_counts.clear();
  EXPECT_TRUE(h.valid_link(link_of(64, 64, 1, 1, 0, RstColorType::gray_reverse())));
  // Cells and tiles larger than the link do not fit.
  RstWriteTIFFHeader cells;
  cells.cell_width = 65;
  EXPECT_FALSE(cells.valid_link(link_of(64, 64, 1, 1, 0, RstColorType::gray_reverse())));
}

// Bit 0 of T4Options marks two-dimensional coding and has to match the data, or a reader would
// decode the lines wrongly. Building a page header adjusts it in both directions: MR data sets it,
// and MH data clears it even when the preset had it set.
TEST(RstWriteTIFFHeaderTest, AdjustedT4OptionsFollowTheLinkCoding) {
  RstWriteTIFFHeader preset;
  preset.set_compression(3);
  preset.image_width = 1;  // overwritten by the link
  const RstWriteTIFFHeader mr(preset, link_of(64, 64, 1, 1, 2, RstColorType::gray_reverse()),
                              0x4949);
  EXPECT_EQ(mr.t4_options & 1, 1u);
  // The page header is const and create_ifd changes the header, so the entry list is built on a
  // copy.
  RstWriteTIFFHeader page(mr);
  ASSERT_TRUE(page.create_ifd());
  EXPECT_EQ(find_entry(page, 292)->value, 1u);

  RstWriteTIFFHeader mr_preset = mr;
  const RstWriteTIFFHeader mh(mr_preset, link_of(64, 64, 1, 1, 1, RstColorType::gray_reverse()),
                              0x4949);
  EXPECT_EQ(mh.t4_options & 1, 0u);
  // Without adjusting, the preset stays as it is.
  RstWriteTIFFHeader check = mr;
  EXPECT_TRUE(check.valid_link(link_of(64, 64, 1, 1, 1, RstColorType::gray_reverse())));
  EXPECT_EQ(check.t4_options & 1, 1u);
}

// Size, samples and photometric come from the link, while text and resolution come from the
// preset. The position 77 must not be carried over: it belongs to another page's IFD, and patching
// there would overwrite unrelated bytes. The refused link has 8-bit samples, which MMR cannot
// hold, so the width stays the preset's 1.
TEST(RstWriteTIFFHeaderTest, PageHeaderFromPresetAndLink) {
  RstWriteTIFFHeader preset = tiff_test_mmr_page(1, 1, 300);
  preset.software = "writer";
  preset.strip_offsets_position = 77;
  const RstWriteTIFFHeader h(preset, link_of(2480, 3508, 1, 1, 0, RstColorType::gray_reverse()),
                             0x4D4D);
  EXPECT_EQ(h.byte_order, 0x4D4D);
  EXPECT_EQ(h.image_width, 2480u);
  EXPECT_EQ(h.image_length, 3508u);
  EXPECT_EQ(h.bits_per_sample, std::vector<uint16_t>{1});
  EXPECT_EQ(h.photometric_interpretation, 0u);
  EXPECT_EQ(h.software, "writer");
  EXPECT_EQ(h.x_resolution, (RstRational{300, 1}));
  EXPECT_EQ(h.strip_offsets_position, 0u);

  RstTestReportScope reports;
  const RstWriteTIFFHeader refused(preset, link_of(64, 64, 8, 1, 0, RstColorType::gray()), 0x4949);
  EXPECT_TRUE(reports.has_error(-3, "RstWriteTIFFHeader::rst_header()"));
  EXPECT_EQ(refused.image_width, 1u) << "the preset's fields";
  EXPECT_EQ(refused.byte_order, 0x4949);
}

// A colour map turns RGB into a palette image, photometric 3, with 3 * 256 map values for 8-bit
// pixels. The three-sample YCbCr and Lab types set subsampling to {1, 1}, meaning none, while
// one-sample L* shares photometric 10 but gets no subsampling. HSL has no photometric value to map
// to and is refused with -50.
TEST(RstWriteTIFFHeaderTest, PhotometricFromTheLinkColorType) {
  const auto map = make_counted<RstColormap>(8, 3, 2);
  struct Case {
    const RstColorType* type;
    uint32_t samples;
    bool with_map;
    uint32_t photometric;
    bool subsampling;
  };
  const Case cases[] = {
      {RstColorType::rgb(), 3, false, 2, false},
      {RstColorType::rgb(), 1, true, 3, false},
      {RstColorType::ycbcr(), 3, false, 6, true},
      {RstColorType::lstar(), 1, false, 10, false},
      {RstColorType::itu_lab(), 3, false, 10, true},
      {RstColorType::lab(), 3, false, 9, true},
      {RstColorType::cmyk(), 4, false, 5, false},
      {RstColorType::cmy(), 3, false, 5, false},
      {RstColorType::gray(), 1, false, 1, false},
      {RstColorType::gray_reverse(), 1, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.photometric);
    RstWriteTIFFHeader h;
    const RstHeader link =
        link_of(16, 16, 8, c.samples, 0, c.type, c.with_map ? map : CountedPointer<RstColormap>());
    ASSERT_TRUE(h.rst_header(link, true));
    EXPECT_EQ(h.photometric_interpretation, c.photometric);
    EXPECT_EQ(h.samples_per_pixel, c.samples);
    EXPECT_EQ(h.bits_per_sample, std::vector<uint16_t>(c.samples, 8));
    EXPECT_EQ(h.ycbcr_subsampling,
              c.subsampling ? (std::vector<uint16_t>{1, 1}) : std::vector<uint16_t>{});
    EXPECT_EQ(h.color_map.size(), c.with_map ? 3u * 256 : 0u);
  }
  RstTestReportScope reports;
  RstWriteTIFFHeader hsl;
  EXPECT_FALSE(hsl.rst_header(link_of(16, 16, 8, 3, 0, RstColorType::hsl()), true));
  EXPECT_TRUE(
      reports.has_error(-50, "RstWriteTIFFHeader::rst_header() - not supported color type."));
}

// A link height of 0 means the height is not known yet. ImageLength and RowsPerStrip both become
// 0xFFFFFFFF, which makes one strip whose byte count stays 0 until its data has been written.
TEST(RstWriteTIFFHeaderTest, LinkOfOpenHeightWritesAnOpenLength) {
  RstWriteTIFFHeader preset = tiff_test_mmr_page(1, 1, 200);
  RstWriteTIFFHeader h(preset, link_of(1728, 0, 1, 1, 0, RstColorType::gray_reverse()), 0x4949);
  EXPECT_EQ(h.image_length, 0xFFFFFFFFu);
  EXPECT_EQ(h.image_strips_count(), 1u);
  ASSERT_TRUE(h.create_ifd());
  EXPECT_EQ(h.strip_byte_counts, std::vector<uint32_t>{0});
  EXPECT_EQ(find_entry(h, 257)->value, 0xFFFFFFFFu);
  EXPECT_EQ(find_entry(h, 278)->value, 0xFFFFFFFFu);

  // Uncompressed, still no byte count is computed for an open length.
  RstWriteTIFFHeader raw;
  raw.photometric_interpretation = 1;
  ASSERT_TRUE(raw.rst_header(link_of(100, 0, 8, 1, 0, RstColorType::gray()), true));
  ASSERT_TRUE(raw.create_ifd());
  // At 100 bytes a row, computing a size from the open length would give about 400 GiB and be
  // refused as too large, so the open length has to be tested before the multiplication.
  EXPECT_EQ(raw.strip_byte_counts, std::vector<uint32_t>{0});
}

// The child takes the page's byte order and not the one of its preset, which is still the 0x4949
// of a new header: a TIFF file has one byte order for all its IFDs.
TEST(RstWriteTIFFHeaderTest, ChildrenAreBuiltFromPresetAndLink) {
  RstWriteTIFFHeader page = tiff_test_mmr_page(64, 64, 300, 0x4D4D);
  RstWriteTIFFHeader layer_preset;
  layer_preset.set_compression(7);
  ASSERT_TRUE(page.add_child(link_of(32, 32, 8, 3, 0, RstColorType::itu_lab()), layer_preset));
  ASSERT_EQ(page.children.size(), 1u);
  EXPECT_EQ(page.children[0]->byte_order, 0x4D4D);
  EXPECT_EQ(page.children[0]->image_width, 32u);
  EXPECT_EQ(page.children[0]->photometric_interpretation, 10u);
}

}  // namespace
