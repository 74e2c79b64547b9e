/*
 * Checks the TIFF-FX header in memory, without reading a file: its defaults, strip count, layer
 * and image-kind predicates, equality, copying and colour ranges. The larger checks are tables
 * whose rows build a fresh header, set a few fields and compare the outcome, with the row's name
 * traced on failure. Equality needs global parameters on both sides, so the tests that expect
 * equal headers attach them first. The global-parameters object also gets a short test of its own.
 */
#include "raster/tiff/RstTIFFFXHeader.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The fax quality fields start at 0xFFFFFFFF rather than 0, because 0 is a value a file can really
// give and must stay distinct from an absent tag.
TEST(RstTIFFFXHeaderTest, FreshHeaderHoldsTheTIFFFXDefaults) {
  RstTIFFFXHeader h(0x4949);
  EXPECT_EQ(h.global_parameters_ifd, 0u);
  EXPECT_TRUE(h.image_layer.empty());
  EXPECT_TRUE(h.strip_row_counts.empty());
  EXPECT_EQ(h.global_parameters(), nullptr);
  EXPECT_EQ(h.bad_fax_lines, 0xFFFFFFFFu);
  EXPECT_EQ(h.consecutive_bad_fax_lines, 0xFFFFFFFFu);
  EXPECT_EQ(h.clean_fax_data, 0xFFFFFFFFu);
  EXPECT_EQ(h.indexed, 0u);
  EXPECT_TRUE(h.default_image_color.empty());
  EXPECT_TRUE(h.decode.empty());
  EXPECT_EQ(h.create_global_parameters(), nullptr);
  // The TIFF 6 part keeps its own defaults.
  EXPECT_EQ(h.bits_per_sample, std::vector<uint16_t>{1});
}

TEST(RstTIFFFXHeaderTest, StripRowCountsDecideTheStripCount) {
  RstTIFFFXHeader h(0x4949);
  h.image_length = 1000;
  // One row per strip would make 1000 strips of 1000 rows, far from the three entries below, so
  // the result shows which rule was used.
  h.rows_per_strip_ = 1;
  h.strip_row_counts = {10, 20, 30};
  EXPECT_EQ(h.image_strips_count(), 3u);
  // Calling through the base type shows that the override is reached by virtual dispatch, as code
  // that knows just the TIFF 6 header would call it.
  RstTIFF6Header& base = h;
  EXPECT_EQ(base.strips_count(0, 1000), 3u);
  h.strip_row_counts.clear();
  EXPECT_EQ(base.strips_count(0, 1000), 1000u);
}

// One row: the header fields to set, then the expected answer of each predicate. is_mrc_layer has
// no column because its answer follows from the three layer columns.
struct LayerCase {
  const char* name;
  uint32_t new_subfile_type;
  std::vector<uint32_t> image_layer;
  uint32_t compression;
  uint32_t t4_options;
  bool mask, background, foreground;
  bool t85, t43, jpeg, ccitt_2d, mh;
};

// The rows pair near misses with matches. A third layer value keeps a mask a mask, but turns a
// foreground page into a plain JPEG image, since that predicate wants exactly two values. A single
// background value fails in the same way.
TEST(RstTIFFFXHeaderTest, LayerAndImageKindPredicates) {
  // clang-format off
  const LayerCase cases[] = {
      //  name                    subfile layer    comp t4 mask   back   fore   t85    t43    jpeg   2d     mh
      {"plain MMR",               0,    {},        4,   0, false, false, false, false, false, false, true,  false},
      {"plain MH",                0,    {},        3,   0, false, false, false, false, false, false, false, true},
      {"plain MR",                0,    {},        3,   1, false, false, false, false, false, false, true,  false},
      {"plain T.85",              0,    {},        9,   0, false, false, false, true,  false, false, false, false},
      {"plain T.43",              0,    {},        10,  0, false, false, false, false, true,  false, false, false},
      {"plain JPEG",              0,    {},        7,   0, false, false, false, false, false, true,  false, false},
      {"mask",                    0x12, {2, 1},    4,   0, true,  false, false, false, false, false, false, false},
      {"mask, 3 values",          0x10, {2, 1, 9}, 4,   0, true,  false, false, false, false, false, false, false},
      // Without the MRC bit layer 2 is no mask, so the image kinds apply.
      {"layer 2 no MRC bit",      0,    {2, 1},    7,   0, false, false, false, false, false, true,  false, false},
      {"background",              0x10, {1, 1},    7,   0, false, true,  false, false, false, false, false, false},
      {"foreground",              0x10, {3, 1},    7,   0, false, false, true,  false, false, false, false, false},
      {"background, one value",   0x10, {1},       7,   0, false, false, false, false, false, true,  false, false},
      {"foreground, 3 values",    0x10, {3, 1, 1}, 7,   0, false, false, false, false, false, true,  false, false},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTIFFFXHeader h(0x4949);
    h.new_subfile_type = c.new_subfile_type;
    h.image_layer = c.image_layer;
    h.set_compression(c.compression);
    h.t4_options = c.t4_options;
    EXPECT_EQ(h.is_mrc_mask_layer(), c.mask);
    EXPECT_EQ(h.is_background_layer(), c.background);
    EXPECT_EQ(h.is_foreground_layer(), c.foreground);
    // Derived from the other columns, so a new row cannot contradict itself.
    EXPECT_EQ(h.is_mrc_layer(), c.mask || c.background || c.foreground);
    EXPECT_EQ(h.is_jbig_t85_image(), c.t85);
    EXPECT_EQ(h.is_jbig_t43_image(), c.t43);
    EXPECT_EQ(h.is_jpeg_image(), c.jpeg);
    EXPECT_EQ(h.is_2d_ccitt_image(), c.ccitt_2d);
    EXPECT_EQ(h.is_mh_image(), c.mh);
  }
}

// Goes through neither, one and both headers having parameters. The one-sided state is compared in
// both directions, because equals has to test its own handle as well as the other's before it
// dereferences them.
TEST(RstTIFFFXHeaderTest, HeadersWithoutGlobalParametersNeverCompareEqual) {
  RstTIFFFXHeader a(0x4949);
  RstTIFFFXHeader b(0x4949);
  EXPECT_FALSE(a.equals(b));
  EXPECT_TRUE(a.differs(b));
  a.global_parameters_ = make_counted<RstTIFFGlobalParameters>();
  EXPECT_FALSE(a.equals(b));
  EXPECT_FALSE(b.equals(a));
  b.global_parameters_ = make_counted<RstTIFFGlobalParameters>();
  EXPECT_TRUE(a.equals(b));
  EXPECT_FALSE(a.differs(b));
}

// Starts each row from two equal headers and changes one field of the second, so a field that
// equals forgot to compare would fail under its own name. A field added to the header's equality
// needs a row here.
TEST(RstTIFFFXHeaderTest, EqualityComparesTheTIFFFXFields) {
  using Change = void (*)(RstTIFFFXHeader&);
  // The lambdas capture nothing, which lets them convert to the plain function pointer type.
  const std::pair<const char*, Change> changes[] = {
      {"decode maximum",
       [](auto& h) {
         // One pair, 0/1 to 100/1, against an empty list in the other header.
         h.decode = {{{0, 1}, {100, 1}}};
       }},
      {"default_image_color", [](auto& h) { h.default_image_color = {255}; }},
      {"strip_row_counts", [](auto& h) { h.strip_row_counts = {1}; }},
      {"image_layer",
       [](auto& h) {
         h.image_layer = {2, 0};
       }},
      {"bad_fax_lines", [](auto& h) { h.bad_fax_lines = 0; }},
      {"consecutive_bad_fax_lines", [](auto& h) { h.consecutive_bad_fax_lines = 0; }},
      {"clean_fax_data", [](auto& h) { h.clean_fax_data = 0; }},
      {"indexed", [](auto& h) { h.indexed = 1; }},
      {"a TIFF 6 field", [](auto& h) { h.image_length = 9; }},
      {"profile type", [](auto& h) { h.global_parameters_->profile_type = 2; }},
      {"version year",
       [](auto& h) {
         h.global_parameters_->version_year = {'1', '9', '9', '8'};
       }},
      {"mode number", [](auto& h) { h.global_parameters_->mode_number = 1; }},
      {"fax profile", [](auto& h) { h.global_parameters_->fax_profile = 1; }},
      {"coding methods", [](auto& h) { h.global_parameters_->coding_methods = 2; }},
  };
  for (const auto& [name, change] : changes) {
    SCOPED_TRACE(name);
    RstTIFFFXHeader a(0x4949);
    a.global_parameters_ = make_counted<RstTIFFGlobalParameters>();
    RstTIFFFXHeader b(0x4949);
    // The second header needs its own object. If both shared one, the rows that change a global
    // parameter would change it on both sides and the headers would still be equal.
    b.global_parameters_ = make_counted<RstTIFFGlobalParameters>();
    // Without this check the row would pass for headers that were unequal from the start.
    ASSERT_TRUE(a.equals(b));
    change(b);
    EXPECT_TRUE(a.differs(b));
  }
}

// Covers copy construction and assignment: both copy the handle, not the object behind it, so a
// change made through one header's parameters is seen by its copies.
TEST(RstTIFFFXHeaderTest, CopiesShareTheGlobalParameters) {
  RstTIFFFXHeader a(0x4949);
  a.global_parameters_ = make_counted<RstTIFFGlobalParameters>();
  a.image_layer = {2, 0};
  RstTIFFFXHeader b(a);
  EXPECT_EQ(b.global_parameters(), a.global_parameters());
  EXPECT_TRUE(b.equals(a));
  // Starts with the other byte order so that the check below proves the assignment also carried
  // over the TIFF 6 part.
  RstTIFFFXHeader c(0x4D4D);
  c = a;
  EXPECT_EQ(c.global_parameters(), a.global_parameters());
  EXPECT_EQ(c.byte_order, 0x4949);
  // One reference each for a, b and c.
  EXPECT_EQ(a.global_parameters_.use_count(), 3);
}

TEST(RstTIFFGlobalParametersTest, DefaultsAndEquality) {
  RstTIFFGlobalParameters g;
  EXPECT_EQ(g.coding_methods, 0u);
  EXPECT_EQ(g.fax_profile, 0u);
  EXPECT_EQ(g.mode_number, 0xFFFFFFFFu);
  EXPECT_EQ(g.profile_type, 0u);
  EXPECT_TRUE(g.version_year.empty());
  RstTIFFGlobalParameters other;
  EXPECT_TRUE(g.equals(other));
  // A difference in this one field must break equality, and assign_values must then restore it by
  // copying the field across.
  other.version_year = {'1', '9', '9', '8'};
  EXPECT_FALSE(g.equals(other));
  g.assign_values(other);
  EXPECT_TRUE(g.equals(other));
}

}  // namespace

namespace {

// Stores signed parts in the unsigned fields of RstRational. The cast wraps modulo 2^32, so -85
// becomes 0xFFFFFFAB, which to_double_signed reads back as -85.
RstRational srational(int32_t numerator, int32_t denominator = 1) {
  return {static_cast<uint32_t>(numerator), static_cast<uint32_t>(denominator)};
}

// Expected offsets are -minimum * max_code / range, rounded. For -85.5 to 84.5 with 8 bits that is
// 85.5 * 255 / 170 = 128.25, so 128; for 1 to 101 it is -255 / 100 = -2.55, so -3. In the ITU row,
// 127.5 rounds up to 128 and 95.625 to 96, the default offsets.
TEST(RstTIFFFXHeaderTest, ColorRangeFromDecode) {
  struct Case {
    const char* name;
    std::vector<RstDecodePair> decode;
    std::vector<uint16_t> bits;
    RstColorRange expected;
  };
  const RstColorRange def = rst_default_color_range();
  // Takes the range by value, so each row edits its own copy and def stays unchanged.
  auto with = [](RstColorRange r, int ch, uint32_t range, int32_t offset) {
    r.channel[ch].range = range;
    r.channel[ch].offset = offset;
    return r;
  };
  const Case cases[] = {
      {"no decode", {}, {8, 8, 8}, def},
      {"ITU Lab decode gives the default",
       {{srational(0), srational(100)},
        {srational(-85), srational(85)},
        {srational(-75), srational(125)}},
       {8, 8, 8},
       def},
      {"one pair changes channel 0 only",
       {{srational(0), srational(50)}},
       {8, 8, 8},
       with(def, 0, 50, 0)},
      {"two pairs",
       {{srational(0), srational(100)}, {srational(-128), srational(127)}},
       {8, 8, 8},
       with(def, 1, 255, 128)},
      {"fractions",
       {{srational(0), srational(100)}, {srational(-171, 2), srational(169, 2)}},
       {8, 8, 8},
       with(def, 1, 170, 128)},
      {"16-bit codes",
       {{srational(0), srational(100)}, {srational(-128), srational(127)}},
       {16, 16, 16},
       with(def, 1, 255, 32896)},
      {"negative offset rounds away from zero",
       {{srational(1), srational(101)}},
       {8},
       with(def, 0, 100, -3)},
      {"zero range keeps the default", {{srational(5), srational(5)}}, {8}, def},
      {"zero denominator keeps the default", {{srational(0), srational(100, 0)}}, {8}, def},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTIFFFXHeader h(0x4949);
    h.samples_per_pixel = 3;
    h.bits_per_sample = c.bits;
    h.decode = c.decode;
    RstColorRange out;
    // Stale values go in first, so a result that depended on the old contents of out would not
    // match.
    out.assign(1, 1, 1, 1, 1, 1, 1);
    h.color_range(out);
    EXPECT_EQ(out, c.expected);
  }
}

}  // namespace
