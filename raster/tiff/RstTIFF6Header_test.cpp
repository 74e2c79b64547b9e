#include "raster/tiff/RstTIFF6Header.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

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

TEST(RstTIFF6HeaderTest, StripCounts) {
  struct Case {
    uint32_t length;
    uint32_t rows_per_strip;
    uint32_t strips;
    uint32_t rows_per_strip_after;
  };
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
    EXPECT_EQ(h.image_strips_count(), c.strips);
    EXPECT_EQ(h.rows_per_strip_, c.rows_per_strip_after);
  }
}

TEST(RstTIFF6HeaderTest, OpenLengthHasOneStrip) {
  RstTIFF6Header h(0x4949);
  h.image_length = 0xFFFFFFFFu;
  h.rows_per_strip_ = 16;
  EXPECT_EQ(h.image_strips_count(), 1u);
}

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
    EXPECT_TRUE(a.equals(b));
    change(b);
    EXPECT_FALSE(a.equals(b));
    EXPECT_FALSE(b.equals(a));
  }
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

TEST(RstTIFF6HeaderTest, CopiesAreIndependentValues) {
  RstTIFF6Header a(0x4D4D);
  a.image_width = 77;
  a.software = "writer";
  a.strip_offsets = {8, 16};
  RstTIFF6Header b(a);
  EXPECT_TRUE(b.equals(a));
  EXPECT_EQ(b.byte_order, 0x4D4D);
  EXPECT_EQ(b.strip_offsets, a.strip_offsets);
  b.software = "other";
  EXPECT_EQ(a.software, "writer");
  RstTIFF6Header c(0x4949);
  c = a;
  EXPECT_TRUE(c.equals(a));
  c = c;
  EXPECT_TRUE(c.equals(a));
}

}  // namespace

namespace {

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
    RstTIFF6Header h(0x4949);
    h.set_compression(c.compression);
    h.t4_options = c.t4_options;
    EXPECT_EQ(h.encode_type(), c.encode_type);
  }
}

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
    h.t4_options = c.encode_type == 1 ? 5 : 4;
    EXPECT_TRUE(h.set_encode_type(c.encode_type));
    EXPECT_EQ(h.compression().value(), c.compression);
    EXPECT_EQ(h.t4_options, c.t4_options);
    // Read back, every encode type but GIF LZW is what was set.
    EXPECT_EQ(h.encode_type(), c.encode_type == 11 ? 12 : c.encode_type);
  }
  for (int refused : {5, 8, 9, 13, 14, 15, 16, 21, -1, 100}) {
    SCOPED_TRACE(refused);
    RstTIFF6Header h(0x4949);
    h.set_compression(4);
    EXPECT_FALSE(h.set_encode_type(refused));
    EXPECT_EQ(h.compression().value(), 4u);
  }
}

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
  EXPECT_EQ(h.tile_specs(), table);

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

  RstTIFF6Header tiled(0x4949);
  tiled.tile_width = 16;
  EXPECT_FALSE(tiled.tile_specs());
  EXPECT_FALSE(tiled.tile_specs());

  // Fewer byte counts than offsets would be read past their end.
  RstTIFF6Header short_counts(0x4949);
  short_counts.image_length = 10;
  short_counts.rows_per_strip_ = 5;
  short_counts.strip_offsets = {8, 20};
  short_counts.strip_byte_counts = {12};
  EXPECT_FALSE(short_counts.tile_specs());
}

}  // namespace
