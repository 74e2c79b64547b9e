/*
 * Pins down how the TIFF 6.0 header turns its raw tag fields into what readers and writers use:
 * strip counts and rows, resolution, encode type, colour type, colour map, coding option and strip
 * table, and some of the way back. Many tests loop over a table of cases, build a fresh header per
 * case, set the few fields that matter and compare the derived value. Order counts in places,
 * because some getters write back into the header or keep their first result. Where a report is
 * expected, a RstTestReportScope is declared before the call, since with the default observer an
 * error throws instead of returning.
 */
#include "raster/tiff/RstTIFF6Header.h"

#include <gtest/gtest.h>

#include <functional>

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/codec/RstJPEGOption.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

// The byte order is the constructor's one argument; the other values checked come from the member
// initialisers. Photometric 0 with one 1-bit sample makes a fresh header a bilevel image in which
// 0 is white, so tests that set neither field work on such an image.
TEST(RstTIFF6HeaderTest, FreshHeaderHoldsTheTIFFDefaults) {
  RstTIFF6Header h(0x4D4D);
  EXPECT_EQ(h.byte_order, 0x4D4D);
  EXPECT_FALSE(h.is_little_endian());
  EXPECT_EQ(h.bits_per_sample, std::vector<uint16_t>{1});
  EXPECT_EQ(h.samples_per_pixel, 1u);
  EXPECT_EQ(h.compression().value(), 1u);
  EXPECT_EQ(h.photometric_interpretation, 0u);
  EXPECT_EQ(h.resolution_unit, 2u);
  EXPECT_EQ(h.x_resolution, (RstRational{0, 1}));
  EXPECT_EQ(h.y_resolution, (RstRational{0, 1}));
  EXPECT_EQ(h.gray_response_unit, 2u);
  EXPECT_EQ(h.jpeg_proc, 1u);
  EXPECT_EQ(h.planar_configuration, 1u);
  EXPECT_EQ(h.orientation, 1u);
  EXPECT_EQ(h.fill_order, 1u);
  EXPECT_EQ(h.threshholding, 1u);
  EXPECT_EQ(h.ycbcr_positioning, 1u);
  EXPECT_EQ(h.status, 1);
  EXPECT_TRUE(h.strip_offsets.empty());
  EXPECT_FALSE(h.is_tiled());
  // A zero RowsPerStrip counts as the whole length.
  EXPECT_EQ(h.strips_count(10, 100), 1u);
  EXPECT_TRUE(RstTIFF6Header(0x4949).is_little_endian());
}

// The predicates overlap on purpose of the table: value 2 is both MH run-length and CCITT, while 3
// and 4 are CCITT only. Value 5 (LZW) answers false to all six, so a caller cannot take "no
// predicate matched" to mean uncompressed; is_none() holds for 1 alone here.
TEST(RstTIFF6HeaderTest, CompressionPredicates) {
  struct Case {
    uint32_t value;
    bool none, mh_rle, ccitt, jpeg, t85, t43;
  };
  const Case cases[] = {
      {1, true, false, false, false, false, false},  {2, false, true, true, false, false, false},
      {3, false, false, true, false, false, false},  {4, false, false, true, false, false, false},
      {5, false, false, false, false, false, false}, {6, false, false, false, true, false, false},
      {7, false, false, false, true, false, false},  {9, false, false, false, false, true, false},
      {10, false, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    RstTIFF6Header h(0x4949);
    h.set_compression(c.value);
    const RstTIFFCompression v = h.compression();
    EXPECT_EQ(v.is_none(), c.none);
    EXPECT_EQ(v.is_mh_rle(), c.mh_rle);
    EXPECT_EQ(v.is_ccitt(), c.ccitt);
    EXPECT_EQ(v.is_jpeg(), c.jpeg);
    EXPECT_EQ(v.is_jbig_t85(), c.t85);
    EXPECT_EQ(v.is_jbig_t43(), c.t43);
  }
}

// The strip count is the length divided by RowsPerStrip, rounded up: 1000 rows at 128 fill 7
// strips (896 rows) and leave 104 for an eighth. A RowsPerStrip above the length still gives one
// strip.
TEST(RstTIFF6HeaderTest, StripCounts) {
  struct Case {
    uint32_t length;
    uint32_t rows_per_strip;
    uint32_t strips;
    uint32_t rows_per_strip_after;
  };
  // In the row with 0xFFFFFFF0 rows, rounding up by first adding 0x7FFFFFFF in 32 bits would wrap
  // to 0x7FFFFFEF, and dividing that by 0x80000000 would give 0 strips instead of 2.
  const Case cases[] = {
      {1000, 128, 8, 128},
      {1000, 0, 1, 1000},
      {1000, 1000, 1, 1000},
      {1000, 1, 1000, 1},
      {1000, 999, 2, 999},
      {1000, 5000, 1, 5000},
      {1, 1, 1, 1},
      // Large values do not overflow the rounding up.
      {0xFFFFFFF0u, 0x80000000u, 2, 0x80000000u},
      // Nothing to divide by: an empty image has no strip.
      {0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " / " << c.rows_per_strip);
    RstTIFF6Header h(0x4949);
    h.image_length = c.length;
    h.rows_per_strip_ = c.rows_per_strip;
    // The count comes first because the call changes the header: a RowsPerStrip of 0 is replaced
    // by ImageLength, so {1000, 0} leaves 1000 in the field. The {0, 0} row stays 0 and must not
    // reach a division.
    EXPECT_EQ(h.image_strips_count(), c.strips);
    EXPECT_EQ(h.rows_per_strip_, c.rows_per_strip_after);
  }
}

// 0xFFFFFFFF stands for a length not known yet, not for a number of rows. Divided like a real
// length it would give 268435456 strips of 16 rows.
TEST(RstTIFF6HeaderTest, OpenLengthHasOneStrip) {
  RstTIFF6Header h(0x4949);
  h.image_length = 0xFFFFFFFFu;
  h.rows_per_strip_ = 16;
  EXPECT_EQ(h.image_strips_count(), 1u);
}

// The number of entries follows StripOffsets, not the length. Every strip but the last gets the
// full RowsPerStrip and the last gets what is left: 1000 - 7 * 128 = 104. In the {10, 8, 3} row
// the second strip therefore still counts 8 rows, and the third gets 0 because 16 rows are already
// given out.
TEST(RstTIFF6HeaderTest, StripRowsGivesTheRemainderToTheLastStrip) {
  struct Case {
    uint32_t length;
    uint32_t rows_per_strip;
    size_t offsets;
    std::vector<uint32_t> rows;
  };
  const Case cases[] = {
      {1000, 128, 8, {128, 128, 128, 128, 128, 128, 128, 104}},
      {50, 0, 1, {50}},
      {64, 32, 2, {32, 32}},
      {0, 0, 0, {}},
      // More offsets than the length fills: the last strip gets no rows
      // instead of a wrapped-around count.
      {10, 8, 3, {8, 8, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.length << " / " << c.rows_per_strip);
    RstTIFF6Header h(0x4949);
    h.image_length = c.length;
    h.rows_per_strip_ = c.rows_per_strip;
    // Zero offsets are enough, since the result depends on how many there are and not on where
    // they point.
    h.strip_offsets.assign(c.offsets, 0);
    std::vector<uint32_t> rows;
    EXPECT_TRUE(h.strip_rows(rows));
    EXPECT_EQ(rows, c.rows);
  }
}

TEST(RstTIFF6HeaderTest, ResolutionInDotsPerInch) {
  struct Case {
    RstRational resolution;
    uint32_t unit;
    int dpi;
  };
  // Unit 2 is the inch, 3 the centimetre, and 1 has no absolute size, so it gives 0. Centimetre
  // values are multiplied by 2.54 and rounded to the nearest: 11811/100 = 118.11 per centimetre is
  // 299.9994 dpi, hence 300. A half rounds up (1/2 gives 1) while 2/5 gives 0. A zero denominator
  // gives 0 rather than a division by zero, and a result too large for int stops at 2147483647.
  const Case cases[] = {
      {{300, 1}, 2, 300},
      {{11811, 100}, 3, 300},
      {{300, 1}, 1, 0},
      {{7874, 100}, 3, 200},
      {{200, 1}, 2, 200},
      {{1, 2}, 2, 1},
      {{2, 5}, 2, 0},
      {{300, 0}, 2, 0},
      {{0xFFFFFFFFu, 1}, 3, 2147483647},
      {{0xFFFFFFFFu, 1}, 2, 2147483647},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.resolution.numerator << "/" << c.resolution.denominator
                                    << " unit " << c.unit);
    RstTIFF6Header h(0x4949);
    h.resolution_unit = c.unit;
    h.x_resolution = c.resolution;
    h.y_resolution = c.resolution;
    EXPECT_EQ(h.x_dpi(), c.dpi);
    EXPECT_EQ(h.y_dpi(), c.dpi);
  }
}

TEST(RstTIFF6HeaderTest, RowBytes) {
  struct Case {
    uint32_t width;
    uint32_t samples;
    std::vector<uint16_t> bits;
    uint64_t bytes;
  };
  // Bits are summed over the samples of a pixel, multiplied by the width and rounded up to whole
  // bytes: 3 pixels of 3 samples at 4 bits are 36 bits, so 5 bytes. With {8, 8} for four samples
  // the two missing ones count 8 each, giving 32 bits a pixel and 400 bytes for 100 pixels. An
  // empty BitsPerSample gives 0. The last row passes 32 bits and needs 64-bit arithmetic
  // throughout.
  const Case cases[] = {
      {1, 1, {1}, 1},
      {8, 1, {1}, 1},
      {9, 1, {1}, 2},
      {100, 3, {8, 8, 8}, 300},
      {3, 3, {4, 4, 4}, 5},
      {10, 1, {16}, 20},
      // A short BitsPerSample counts its first value for the missing samples.
      {100, 3, {8}, 300},
      {100, 4, {8, 8}, 400},
      {5, 1, {}, 0},
      {0xFFFFFFFFu, 4, {16, 16, 16, 16}, 0xFFFFFFFFull * 8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.samples);
    RstTIFF6Header h(0x4949);
    h.image_width = c.width;
    h.samples_per_pixel = c.samples;
    h.bits_per_sample = c.bits;
    EXPECT_EQ(h.row_bytes(), c.bytes);
  }
}

// Each compared field, changed alone, makes two headers unequal; each field
// left out of the comparison does not.
TEST(RstTIFF6HeaderTest, EqualityComparesTheFieldsThatDescribeTheImage) {
  using Change = std::function<void(RstTIFF6Header&)>;
  // A change has to move its field away from the default of a fresh header, or the pair would stay
  // equal and the test would fail: fill_order goes from 1 to 2, bits_per_sample from {1} to {1,
  // 1}.
  const std::pair<const char*, Change> compared[] = {
      {"new_subfile_type", [](auto& h) { h.new_subfile_type = 2; }},
      {"x_resolution",
       [](auto& h) {
         h.x_resolution = {300, 1};
       }},
      {"y_position",
       [](auto& h) {
         h.y_position = {1, 2};
       }},
      {"image_description", [](auto& h) { h.image_description = "a"; }},
      {"page_name", [](auto& h) { h.page_name = "p"; }},
      {"date_time", [](auto& h) { h.date_time = "2020:01:01 00:00:00"; }},
      {"white_point",
       [](auto& h) {
         h.white_point = {{1, 2}};
       }},
      {"color_map",
       [](auto& h) {
         h.color_map = {1, 2, 3};
       }},
      {"strip_byte_counts", [](auto& h) { h.strip_byte_counts = {10}; }},
      {"page_number",
       [](auto& h) {
         h.page_number = {0, 1};
       }},
      {"bits_per_sample",
       [](auto& h) {
         h.bits_per_sample = {1, 1};
       }},
      {"image_width", [](auto& h) { h.image_width = 5; }},
      {"rows_per_strip", [](auto& h) { h.rows_per_strip_ = 5; }},
      {"t6_options", [](auto& h) { h.t6_options = 2; }},
      {"predictor", [](auto& h) { h.predictor = 2; }},
      {"compression", [](auto& h) { h.set_compression(4); }},
      {"fill_order", [](auto& h) { h.fill_order = 2; }},
      {"resolution_unit", [](auto& h) { h.resolution_unit = 3; }},
      {"jpeg_interchange_format", [](auto& h) { h.jpeg_interchange_format = 8; }},
      {"free_offsets", [](auto& h) { h.free_offsets = 8; }},
      {"jpeg_tables_offset", [](auto& h) { h.jpeg_tables_offset = 8; }},
  };
  for (const auto& [name, change] : compared) {
    SCOPED_TRACE(name);
    RstTIFF6Header a(0x4949);
    RstTIFF6Header b(0x4949);
    // Equality is checked before the change so that the later inequality can only come from the
    // one field, and then in both directions, because a comparison that loops over one side's
    // vector could accept a longer one on the other side.
    EXPECT_TRUE(a.equals(b));
    change(b);
    EXPECT_FALSE(a.equals(b));
    EXPECT_FALSE(b.equals(a));
  }
  // A true result from equals() says nothing about these fields. Headers that differ in their ICC
  // profile, SubfileType or ReferenceBlackWhite compare equal, so a caller that depends on one of
  // them has to compare it separately. NewSubfileType, unlike SubfileType, is compared.
  const std::pair<const char*, Change> not_compared[] = {
      {"strip_offsets", [](auto& h) { h.strip_offsets = {8}; }},
      {"tile_offsets", [](auto& h) { h.tile_offsets = {8}; }},
      {"sub_ifds", [](auto& h) { h.sub_ifds = {8}; }},
      {"byte_order", [](auto& h) { h.byte_order = 0x4D4D; }},
      {"status", [](auto& h) { h.status = -12; }},
      {"subfile_type", [](auto& h) { h.subfile_type = 1; }},
      {"reference_black_white",
       [](auto& h) {
         h.reference_black_white = {{1, 1}};
       }},
      {"icc_profile", [](auto& h) { h.icc_profile = {1}; }},
  };
  for (const auto& [name, change] : not_compared) {
    SCOPED_TRACE(name);
    RstTIFF6Header a(0x4949);
    RstTIFF6Header b(0x4949);
    change(b);
    EXPECT_TRUE(a.equals(b));
  }
}

// Strings and vectors are copied by value, so changing the software name of the copy leaves the
// source alone.
TEST(RstTIFF6HeaderTest, CopiesAreIndependentValues) {
  RstTIFF6Header a(0x4D4D);
  a.image_width = 77;
  a.software = "writer";
  a.strip_offsets = {8, 16};
  RstTIFF6Header b(a);
  EXPECT_TRUE(b.equals(a));
  // Byte order and strip offsets are checked by hand because equals() ignores both and would be
  // true even if the copy had lost them.
  EXPECT_EQ(b.byte_order, 0x4D4D);
  EXPECT_EQ(b.strip_offsets, a.strip_offsets);
  b.software = "other";
  EXPECT_EQ(a.software, "writer");
  RstTIFF6Header c(0x4949);
  c = a;
  EXPECT_TRUE(c.equals(a));
  // Assigning a header to itself has to keep its values; the check after it compares with the
  // separate header a, which still holds the originals.
  c = c;
  EXPECT_TRUE(c.equals(a));
}

}  // namespace

namespace {

// Compression 3 needs T4Options to tell its two codings apart: bit 1 selects type 2, otherwise it
// is type 1. The fill bit 4 plays no part, so T4Options 4 gives 1 and 5 (4 + 1) gives 2.
// Compressions 6 and 7 share type 4, and 2 and 3 can share type 1, so the encode type alone does
// not bring back the Compression value.
TEST(RstTIFF6HeaderTest, CompressionToEncodeType) {
  struct Case {
    uint32_t compression;
    uint32_t t4_options;
    int encode_type;
  };
  const Case cases[] = {
      {1, 0, 0},      {2, 0, 1},  {3, 0, 1},  {3, 1, 2},      {3, 4, 1},      {3, 5, 2},
      {4, 0, 3},      {5, 0, 12}, {6, 0, 4},  {7, 0, 4},      {9, 0, 6},      {10, 0, 7},
      {32773, 0, 10}, {0, 0, -1}, {8, 0, -1}, {34712, 0, -1}, {32946, 0, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.compression << " T4Options " << c.t4_options);
    // A scope per case keeps the collected messages apart; one shared by the loop would add up the
    // warnings of earlier rows.
    RstTestReportScope reports;
    RstTIFF6Header h(0x4949);
    h.set_compression(c.compression);
    h.t4_options = c.t4_options;
    EXPECT_EQ(h.encode_type(), c.encode_type);
    // An unknown compression is only a warning.
    const auto heard = reports.messages();
    if (c.encode_type == -1) {
      // ASSERT rather than EXPECT, since heard[0] is read next and must exist.
      ASSERT_EQ(heard.size(), 1u);
      EXPECT_EQ(heard[0].code, 14);
      EXPECT_EQ(heard[0].text, "RstTIFFHeader::encode_type() - unknown compression");
    } else {
      EXPECT_TRUE(heard.empty());
    }
  }
}

// The way back picks one Compression where several read as the same type: type 1 becomes 3 and
// never 2, type 4 becomes 7 and never 6. Types 11 and 12 both become 5, which reads back as 12.
TEST(RstTIFF6HeaderTest, EncodeTypeToCompression) {
  struct Case {
    int encode_type;
    uint32_t compression;
    uint32_t t4_options;
  };
  // T4Options starts at 4 (fill bits), which only the 2-D bit may change.
  const Case cases[] = {
      {0, 1, 4}, {1, 3, 4},  {2, 3, 5},      {3, 4, 4},  {4, 7, 4},
      {6, 9, 4}, {7, 10, 4}, {10, 32773, 4}, {11, 5, 4}, {12, 5, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encode_type);
    RstTIFF6Header h(0x4949);
    // Type 1 starts from 5 so that the expected 4 proves the 2-D bit is cleared. The others start
    // from 4, and type 2 has to turn that into 5 by setting the bit without losing the fill bit.
    h.t4_options = c.encode_type == 1 ? 5 : 4;
    EXPECT_TRUE(h.set_encode_type(c.encode_type));
    EXPECT_EQ(h.compression().value(), c.compression);
    EXPECT_EQ(h.t4_options, c.t4_options);
    // Read back, every encode type but GIF LZW is what was set.
    EXPECT_EQ(h.encode_type(), c.encode_type == 11 ? 12 : c.encode_type);
  }
  for (int refused : {5, 8, 9, 13, 14, 15, 16, 21, -1, 100}) {
    SCOPED_TRACE(refused);
    RstTestReportScope reports;
    RstTIFF6Header h(0x4949);
    // Compression is set to 4, away from the default 1, so that the check below can tell an
    // untouched field from one reset to its default.
    h.set_compression(4);
    EXPECT_FALSE(h.set_encode_type(refused));
    EXPECT_EQ(h.compression().value(), 4u);
    EXPECT_TRUE(reports.has_error(-2, "RstWriteRasterOptionTIFF"));
  }
}

// A strip's entry combines four things in this order: byte count, width, rows and file offset. The
// rows come from the strip rule, so the eighth entry has 1000 - 7 * 128 = 104 rows, not 128.
TEST(RstTIFF6HeaderTest, ReadSideTileSpecs) {
  RstTIFF6Header h(0x4949);
  h.image_width = 640;
  h.image_length = 1000;
  h.rows_per_strip_ = 128;
  h.strip_offsets = {8, 100, 200, 300, 400, 500, 600, 700};
  h.strip_byte_counts = {92, 100, 100, 100, 100, 100, 100, 50};
  const auto table = h.tile_specs();
  ASSERT_TRUE(table);
  ASSERT_EQ(table->size(), 8u);
  EXPECT_EQ((*table)[0], (RstTileSpec{92, 640, 128, 8}));
  EXPECT_EQ((*table)[7], (RstTileSpec{50, 640, 104, 700}));
  // The second call returns the same table object, not an equal one. The fields that describe the
  // strips must therefore be filled in before the first call.
  EXPECT_EQ(h.tile_specs(), table);

  // An old-style JPEG image may have no StripOffsets at all. The table then has a single entry
  // that covers the whole 64 by 48 image, with offset and byte count taken from
  // JPEGInterchangeFormat and its length.
  RstTIFF6Header jpeg(0x4949);
  jpeg.set_compression(6);
  jpeg.image_width = 64;
  jpeg.image_length = 48;
  jpeg.jpeg_interchange_format = 300;
  jpeg.jpeg_interchange_format_length = 999;
  const auto one = jpeg.tile_specs();
  ASSERT_TRUE(one);
  ASSERT_EQ(one->size(), 1u);
  EXPECT_EQ((*one)[0], (RstTileSpec{999, 64, 48, 300}));

  RstTestReportScope reports;
  RstTIFF6Header tiled(0x4949);
  tiled.tile_width = 16;
  EXPECT_FALSE(tiled.tile_specs());
  // A failed call leaves nothing in the cache, so asking again tries again and reports again,
  // which is why two errors are expected.
  EXPECT_FALSE(tiled.tile_specs());
  EXPECT_EQ(reports.errors().size(), 2u);
  EXPECT_TRUE(reports.has_error(-50, "RstTIFF6Header::tile_specs() - tiling is not supported"));

  // Fewer byte counts than offsets would be read past their end.
  RstTIFF6Header short_counts(0x4949);
  // 10 rows at 5 a strip make 2 strips and there are 2 offsets, so the one missing byte count is
  // the only mismatch. The result is an empty pointer with an error, not a shorter table.
  short_counts.image_length = 10;
  short_counts.rows_per_strip_ = 5;
  short_counts.strip_offsets = {8, 20};
  short_counts.strip_byte_counts = {12};
  EXPECT_FALSE(short_counts.tile_specs());
  EXPECT_TRUE(reports.has_error(-13, "RstTileSpecArray::RstTileSpecArray()"));
}

// No report scope is declared here, so the error leaves tile_specs() as a thrown RstStatus with
// the reported code. Code that calls the header outside such a scope must be ready for an
// exception where other tests see an empty result.
TEST(RstTIFF6HeaderTest, ErrorsThrowWithTheDefaultObserver) {
  RstTIFF6Header tiled(0x4949);
  tiled.tile_width = 16;
  try {
    tiled.tile_specs();
    FAIL() << "no exception";
  } catch (const RstStatus& status) {
    EXPECT_EQ(status.code(), -50);
  }
}

}  // namespace

namespace {

TEST(RstTIFF6HeaderTest, PhotometricToColorType) {
  struct Case {
    uint32_t photometric;
    uint32_t samples;
    bool with_map;
    const RstColorType* expected;
  };
  // The photometric value alone does not settle the type. For 5, four samples mean CMYK and three
  // mean CMY; for 8 and 10, one sample is L* only, unless a ColorMap is present, when the sample
  // is an index and the type is that of the map's entries. Palette images (3) give RGB for the
  // same reason.
  const Case cases[] = {
      {0, 1, false, RstColorType::gray_reverse()}, {1, 1, false, RstColorType::gray()},
      {4, 1, false, RstColorType::gray()},         {2, 3, false, RstColorType::rgb()},
      {3, 1, true, RstColorType::rgb()},           {5, 4, false, RstColorType::cmyk()},
      {5, 3, false, RstColorType::cmy()},          {6, 3, false, RstColorType::ycbcr()},
      {8, 1, false, RstColorType::lstar()},        {8, 3, false, RstColorType::lab()},
      {8, 1, true, RstColorType::lab()},           {9, 1, false, RstColorType::lstar()},
      {9, 3, false, RstColorType::lab()},          {10, 1, false, RstColorType::lstar()},
      {10, 3, false, RstColorType::itu_lab()},     {10, 1, true, RstColorType::itu_lab()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.photometric << " x " << c.samples);
    RstTIFF6Header h(0x4949);
    h.photometric_interpretation = c.photometric;
    h.samples_per_pixel = c.samples;
    // Three values are enough to count as having a map here, although a full map for the default 1
    // bit per sample holds 6. The choice of colour type does not check the size.
    if (c.with_map) h.color_map = {0, 0, 0};
    EXPECT_EQ(h.rst_color_type(), c.expected);
  }
  for (uint32_t unknown : {7u, 11u, 32844u}) {
    RstTestReportScope reports;
    RstTIFF6Header h(0x4949);
    h.photometric_interpretation = unknown;
    EXPECT_EQ(h.rst_color_type(), nullptr);
    EXPECT_TRUE(reports.has_error(-304, "RstReadTIFFHeader::rst_header()"));
  }
}

TEST(RstTIFF6HeaderTest, ColorTypeToPhotometric) {
  const CountedPointer<RstColormap> map = make_counted<RstColormap>(8, 3, 2);
  struct Case {
    const RstColorType* type;
    bool with_map;
    uint32_t photometric;
  };
  // L* goes out as 10 and L*a*b* as 9, although 8 also reads as either, so an image read with 8 is
  // written with another value.
  const Case cases[] = {
      {RstColorType::rgb(), false, 2},      {RstColorType::rgb(), true, 3},
      {RstColorType::cmyk(), false, 5},     {RstColorType::cmy(), false, 5},
      {RstColorType::ycbcr(), false, 6},    {RstColorType::lstar(), false, 10},
      {RstColorType::gray(), false, 1},     {RstColorType::gray_reverse(), false, 0},
      {RstColorType::itu_lab(), false, 10}, {RstColorType::lab(), false, 9},
  };
  for (const auto& c : cases) {
    // The channel count comes from the colour type even when a map is added, so the two RGB rows
    // differ in the map alone, and that is what turns 2 into 3.
    RstHeader link(8, 8, 8, c.type->channels(), 0, c.type);
    if (c.with_map) link.colormap = map;
    EXPECT_EQ(RstTIFF6Header::photometric_for(link), c.photometric);
  }
  // The fallback 2 is also the proper answer for RGB, so the return value cannot show the failure;
  // only the -304 report does.
  for (const RstColorType* other :
       {RstColorType::hsl(), RstColorType::unknown(), static_cast<const RstColorType*>(nullptr)}) {
    RstTestReportScope reports;
    RstHeader link(8, 8, 8, 3, 0, other);
    EXPECT_EQ(RstTIFF6Header::photometric_for(link), 2u);
    EXPECT_TRUE(reports.has_error(-304, "RstTIFFHeader::encode_type()"));
  }
}

TEST(RstTIFF6HeaderTest, RstHeaderFromTheFields) {
  RstTIFF6Header h(0x4949);
  h.image_width = 1728;
  h.image_length = 2200;
  h.set_compression(4);
  h.photometric_interpretation = 0;
  const RstHeader& out = h.rst_header_ref();
  EXPECT_EQ(out.width, 1728u);
  EXPECT_EQ(out.height, 2200u);
  EXPECT_EQ(out.bits_per_sample, 1u);
  EXPECT_EQ(out.samples_per_pixel, 1u);
  EXPECT_EQ(out.sample_format, 0);
  EXPECT_EQ(out.encode_type, 3);
  EXPECT_EQ(out.color_type, RstColorType::gray_reverse());
  EXPECT_FALSE(out.colormap);

  RstTIFF6Header palette(0x4949);
  palette.image_width = 2;
  palette.image_length = 2;
  palette.bits_per_sample = {1};
  palette.photometric_interpretation = 3;
  // Values are stored plane by plane: two reds, two greens, two blues. Entry 0 takes FF00, 00FF,
  // 0000 and entry 1 takes 1234, AB00, FFFF. Keeping the high byte of each gives FF 00 00 and 12
  // AB FF, the interleaved order expected below.
  palette.color_map = {0xFF00, 0x1234, 0x00FF, 0xAB00, 0x0000, 0xFFFF};
  RstHeader with_map;
  ASSERT_TRUE(palette.rst_header(with_map));
  ASSERT_TRUE(with_map.colormap);
  EXPECT_EQ(with_map.colormap, palette.rst_colormap()) << "the cached map";
  const RstColormap& m = *with_map.colormap;
  EXPECT_EQ(m.bits(), 8u);
  EXPECT_EQ(m.channels(), 3u);
  ASSERT_EQ(m.entries(), 2u);
  const uint8_t expected[] = {0xFF, 0x00, 0x00, 0x12, 0xAB, 0xFF};
  EXPECT_EQ(std::vector<uint8_t>(m.data(), m.data() + 6),
            std::vector<uint8_t>(std::begin(expected), std::end(expected)));

  // A grey image drops a colour map even when the field holds one.
  RstTIFF6Header gray(0x4949);
  gray.photometric_interpretation = 1;
  gray.color_map = {1, 2, 3};
  RstHeader no_map;
  // The target starts with a map of its own, so the test also shows that rst_header() clears a
  // stale one and does not merely skip setting it.
  no_map.colormap = make_counted<RstColormap>(8, 3, 1);
  ASSERT_TRUE(gray.rst_header(no_map));
  EXPECT_FALSE(no_map.colormap);

  RstTestReportScope reports;
  RstTIFF6Header unknown(0x4949);
  unknown.photometric_interpretation = 99;
  RstHeader none;
  EXPECT_FALSE(unknown.rst_header(none));
}

// The first value, 8, is taken for the whole image. The second matches it, while 16 and 4 do not,
// which makes two -303 reports. The call still returns true, so success does not mean that all
// samples have the same depth.
TEST(RstTIFF6HeaderTest, DifferentBitsPerSampleAreReportedOnceEach) {
  RstTestReportScope reports;
  RstTIFF6Header h(0x4949);
  h.samples_per_pixel = 4;
  h.bits_per_sample = {8, 8, 16, 4};
  h.photometric_interpretation = 5;
  RstHeader out;
  ASSERT_TRUE(h.rst_header(out));
  EXPECT_EQ(out.bits_per_sample, 8u);
  EXPECT_EQ(out.color_type, RstColorType::cmyk());
  EXPECT_EQ(reports.errors().size(), 2u);
  EXPECT_TRUE(reports.has_error(
      -303, "RstTIFFHeader::rst_header() - can't convert TIFFHeader to RstHeader"));
}

// An 8-bit value v is widened to v * 257, which puts v in both bytes: 10 becomes 2570 and 255
// becomes 65535. The interleaved entries (10, 20, 30) and (255, 0, 1) are split into planes on the
// way. BitsPerSample fixes the plane size at 2 to the power of the bits, so it must be set before
// the map is stored.
TEST(RstTIFF6HeaderTest, StoringAColormapWritesSixteenBitValues) {
  const uint8_t rgb[] = {10, 20, 30, 255, 0, 1};
  RstTIFF6Header h(0x4949);
  h.bits_per_sample = {1};
  const auto map = make_counted<RstColormap>(8, 3, 2, rgb);
  ASSERT_TRUE(h.rst_colormap(map));
  EXPECT_EQ(h.color_map, (std::vector<uint16_t>{2570, 65535, 5140, 0, 7710, 257}));
  EXPECT_EQ(h.rst_colormap(), map);

  // Two bits per sample: four entries per channel, the ones past the map 0.
  RstTIFF6Header two(0x4949);
  two.bits_per_sample = {2};
  ASSERT_TRUE(two.rst_colormap(map));
  EXPECT_EQ(two.color_map,
            (std::vector<uint16_t>{2570, 65535, 0, 0, 5140, 0, 0, 0, 7710, 257, 0, 0}));
  // An empty map only empties the cache.
  ASSERT_TRUE(two.rst_colormap(CountedPointer<RstColormap>()));
  // The field keeps its 12 values (4 entries for 3 channels) after an empty map is stored, so this
  // call does not remove a ColorMap from the header.
  EXPECT_EQ(two.color_map.size(), 12u);
}

TEST(RstTIFF6HeaderTest, ColormapsThatCannotBeStored) {
  // Twelve bytes cover the largest map below: 2 entries of 3 channels at 2 bytes each in the
  // 16-bit case.
  const uint8_t rgb[12] = {};
  struct Case {
    const char* name;
    std::vector<uint16_t> bits;
    CountedPointer<RstColormap> map;
    int code;
  };
  // One bit per sample leaves room for 2 entries, so a map of 3 is refused rather than cut. At 32
  // bits a plane would need 2 to the power of 32 entries, more than a 32-bit count can hold.
  const Case cases[] = {
      {"no bits per sample", {}, make_counted<RstColormap>(8, 3, 2, rgb), -5},
      {"16-bit map", {1}, make_counted<RstColormap>(16, 3, 2, rgb), -50},
      {"more entries than the bits hold", {1}, make_counted<RstColormap>(8, 3, 3, rgb), -50},
      {"32 bits per sample", {32}, make_counted<RstColormap>(8, 3, 2, rgb), -50},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstTIFF6Header h(0x4949);
    h.bits_per_sample = c.bits;
    // The preset values show that a refused map is turned down before the field is touched.
    h.color_map = {7, 7, 7};
    EXPECT_FALSE(h.rst_colormap(c.map));
    EXPECT_EQ(reports.last_error(), c.code);
    EXPECT_EQ(h.color_map, (std::vector<uint16_t>{7, 7, 7})) << "field unchanged";
  }
}

TEST(RstTIFF6HeaderTest, CodingOptionByCompression) {
  struct Case {
    const char* name;
    uint32_t compression;
    uint32_t t4_options;
    uint32_t t6_options;
    RstRational y_resolution;
    int type;  // 0: no option
    bool end_marker, uncompressed, byte_align, eol;
    int k;
  };
  // For Compression 3, T4Options bit 1 selects MR, 2 allows uncompressed mode and 4 gives byte
  // alignment, so 5 is MR with alignment. Compression 2 has neither end marker nor EOL and is
  // always aligned here. For MMR the uncompressed flag comes from T6Options bit 2 instead. K
  // depends on the vertical resolution: 98 gives 2, while 196 and 3900/10 = 390 give 4.
  const Case cases[] = {
      {"MH without EOL", 2, 0, 0, {200, 1}, 1, false, false, true, false, 0},
      {"MH", 3, 0, 0, {200, 1}, 1, true, false, false, true, 0},
      {"MH with fill bits", 3, 4, 0, {200, 1}, 1, true, false, true, true, 0},
      {"MH uncompressed", 3, 2, 0, {200, 1}, 1, true, true, false, true, 0},
      {"MR at 98 lines per inch", 3, 1, 0, {98, 1}, 2, true, false, false, true, 2},
      {"MR at 196 lines per inch", 3, 1, 0, {196, 1}, 2, true, false, false, true, 4},
      {"MR at 390 per centimetre", 3, 5, 0, {3900, 10}, 2, true, false, true, true, 4},
      {"MMR", 4, 0, 0, {200, 1}, 3, true, false, false, false, 0},
      {"MMR uncompressed", 4, 0, 2, {200, 1}, 3, true, true, false, false, 0},
      {"none", 1, 0, 0, {200, 1}, 0, false, false, false, false, 0},
      {"PackBits", 32773, 0, 0, {200, 1}, 0, false, false, false, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTIFF6Header h(0x4949);
    h.set_compression(c.compression);
    h.t4_options = c.t4_options;
    h.t6_options = c.t6_options;
    h.y_resolution = c.y_resolution;
    const CountedPointer<RstCodingOption> option = h.coding_option();
    if (c.type == 0) {
      EXPECT_FALSE(option);
      continue;
    }
    ASSERT_TRUE(option);
    EXPECT_EQ(option->type(), c.type);
    EXPECT_EQ(h.encode_type(), c.type == 1 && c.compression == 2 ? 1 : c.type);
    const auto* ccitt = dynamic_cast<const RstCCITTBWOption*>(option.get());
    ASSERT_NE(ccitt, nullptr);
    EXPECT_EQ(ccitt->end_marker(), c.end_marker);
    EXPECT_EQ(ccitt->uncompressed(), c.uncompressed);
    EXPECT_EQ(ccitt->byte_align(), c.byte_align);
    // EOL and K are compared only if the option casts to the class that has them. For an option of
    // another class the row's value goes unchecked and says nothing about the coding.
    if (const auto* mh = dynamic_cast<const RstMHOption*>(option.get())) {
      EXPECT_EQ(mh->eol(), c.eol);
    }
    if (const auto* mr = dynamic_cast<const RstMROption*>(option.get())) {
      EXPECT_EQ(mr->K(), c.k);
    }
  }
}

TEST(RstTIFF6HeaderTest, JPEGCodingOptionByCompression) {
  struct Case {
    const char* name;
    uint32_t compression;
    bool strips_separate;
    uint32_t rows_per_strip;  // 0: left unset
    bool with_tables;
    int rows;  // rows per strip handed to the decoder
    bool tables;
  };
  // Rows per strip reach the decoder only for Compression 6 with separate strips; otherwise it
  // gets 0. An unset RowsPerStrip resolves to the image length, 100, and 0xFFFFFFFF is capped at
  // 0x7FFFFFFF because it would not fit an int. Tables are passed on only for Compression 7, even
  // when the header of an old-style image holds some.
  const Case cases[] = {
      {"old-style, one stream", 6, false, 16, true, 0, false},
      {"old-style, strips apart", 6, true, 16, true, 16, false},
      {"old-style, strips apart, one strip", 6, true, 0, false, 100, false},
      {"old-style, strips apart, largest RowsPerStrip", 6, true, 0xFFFFFFFFu, false, 0x7FFFFFFF,
       false},
      {"JPEG with tables", 7, true, 16, true, 0, true},
      {"JPEG without tables", 7, false, 16, false, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTIFF6Header h(0x4949);
    h.set_compression(c.compression);
    h.image_length = 100;
    h.photometric_interpretation = RstTIFF6Types::kPhotometricRGB;
    h.jpeg_strips_separate = c.strips_separate;
    if (c.rows_per_strip != 0) h.rows_per_strip_ = c.rows_per_strip;
    if (c.with_tables) {
      // The three arrays have different sizes, 2, 1 and 3, so a mix-up of DC and AC tables would
      // show in the size checks.
      h.jpeg_tables = make_counted<RstJPEGTables>(RstJPEGQTableArray(2), RstHuffmanTableArray(1),
                                                  RstHuffmanTableArray(3));
    }
    // This pointer keeps the first option alive to the end of the loop body, so the different
    // address compared there means a second object and not reused memory.
    const CountedPointer<RstCodingOption> option = h.coding_option();
    ASSERT_TRUE(option);
    EXPECT_EQ(option->type(), 4);
    EXPECT_EQ(h.encode_type(), 4);
    const auto* jpeg = dynamic_cast<const RstJPEGOption*>(option.get());
    ASSERT_NE(jpeg, nullptr);
    EXPECT_EQ(jpeg->color_type(), RstColorType::rgb());
    EXPECT_EQ(jpeg->reserved_int(), 0);
    EXPECT_EQ(jpeg->rows_per_strip(), c.rows);
    // The presence of tables is asserted before they are dereferenced below, which would otherwise
    // go through an empty pointer.
    ASSERT_EQ(static_cast<bool>(jpeg->tables()), c.tables);
    if (c.tables) {
      // The option holds its own set sharing the header's tables.
      EXPECT_NE(jpeg->tables().get(), h.jpeg_tables.get());
      EXPECT_EQ(jpeg->tables()->quantisation.size(), 2u);
      EXPECT_EQ(jpeg->tables()->dc.size(), 1u);
      EXPECT_EQ(jpeg->tables()->ac.size(), 3u);
    }
    // Every call builds a fresh option.
    EXPECT_NE(h.coding_option().get(), option.get());
  }
}

}  // namespace
