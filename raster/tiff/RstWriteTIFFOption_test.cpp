/*
 * Checks the presets that page writers start from: the plain one, the mixed raster content mask
 * and child ones, and the JPEG coding option they can carry. Presets are built and their fields
 * compared, and one is also turned into a page header and encoded to count the bytes of its IFD.
 * Refused arguments are tried under RstTestReportScope, which collects the reports so that the
 * half-built preset can be looked at. CountedOption counts live objects to show who owns a coding
 * option and when it goes.
 */
#include "raster/tiff/RstWriteTIFFOption.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "raster/codec/RstCCITTBWOption.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/jpeg/RstEncodeJPEGOption.h"
#include "raster/tiff/RstWriteTIFFMRCOption.h"

namespace {

struct PresetCase {
  int encode_type;
  uint32_t compression;
  uint32_t t4_options;
};

TEST(RstWriteTIFFOptionTest, PresetsGiveCompressionAndT4Options) {
  // Encode types 1 and 2 share Compression 3. Only bit 0 of T4Options, set for two-dimensional
  // coding, tells them apart.
  const PresetCase cases[] = {
      {0, 1, 0}, {1, 3, 0}, {2, 3, 1}, {3, 4, 0}, {4, 7, 0}, {6, 9, 0}, {7, 10, 0}, {10, 32773, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.encode_type);
    const RstWriteTIFFOption option(200, 100, c.encode_type);
    EXPECT_EQ(option.compression().value(), c.compression);
    EXPECT_EQ(option.t4_options, c.t4_options);
    EXPECT_EQ(option.x_resolution, (RstRational{200, 1}));
    EXPECT_EQ(option.y_resolution, (RstRational{100, 1}));
  }
}

TEST(RstWriteTIFFOptionTest, TheMMRPagePreset) {
  const RstWriteTIFFOption option(300, 300, 3);
  EXPECT_EQ(option.compression().value(), 4u);
  EXPECT_EQ(option.x_resolution, (RstRational{300, 1}));
  EXPECT_EQ(option.y_resolution, (RstRational{300, 1}));
  EXPECT_EQ(option.resolution_unit, 2u);
  EXPECT_EQ(option.rows_per_strip_, 0u);
  EXPECT_EQ(option.byte_order, 0x4949);
  EXPECT_FALSE(option.encoder_option);
  EXPECT_TRUE(option.ycbcr_subsampling.empty());
  // The page header a writer builds from it and a 1-bit link.
  const RstWriteTIFFHeader page(
      option, RstHeader(2480, 3508, 1, 1, 0, RstColorType::gray_reverse()), 0x4949);
  EXPECT_EQ(page.compression().value(), 4u);
  // 0 is WhiteIsZero, which follows from the GrayReverse colour type of the link.
  EXPECT_EQ(page.photometric_interpretation, 0u);
  EXPECT_EQ(page.image_length, 3508u);
}

// The page the page-operation libraries write, from the preset and a 1-bit
// link, has exactly the IFD of the golden MMR page.
TEST(RstWriteTIFFOptionTest, MMRPresetGivesTheGoldenIFD) {
  RstWriteTIFFHeader page(RstWriteTIFFOption(200, 200, 3),
                          RstHeader(1728, 2200, 1, 1, 0, RstColorType::gray_reverse()), 0x4949);
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(page.encode(8, bytes));
  // Sixteen entries take 2 + 16 * 12 + 4 = 198 bytes, and the two resolutions, too long for their
  // entries, add 8 bytes each: 214.
  EXPECT_EQ(bytes.size(), 214u);
  std::vector<uint32_t> tags;
  for (const auto& e : page.ifd().entries) tags.push_back(e.tag);
  EXPECT_EQ(tags, (std::vector<uint32_t>{254, 256, 257, 258, 259, 262, 266, 273, 274, 277, 278, 279,
                                         282, 283, 293, 296}));
  // The IFD is encoded for offset 8, so the strip follows it at 8 + 214 = 222.
  EXPECT_EQ(page.strip_offsets, std::vector<uint32_t>{222});
}

TEST(RstWriteTIFFOptionTest, AnMHPresetClearsTheTwoDimensionalBit) {
  RstWriteTIFFOption mr(200, 200, 2, 64);
  EXPECT_EQ(mr.t4_options & 1, 1u);
  EXPECT_EQ(mr.rows_per_strip_, 64u);
  // Moving from MR to MH keeps Compression 3, so the bit left by the first preset has to be
  // cleared explicitly.
  mr.set_encode_type(1);
  EXPECT_EQ(mr.t4_options & 1, 0u);
}

TEST(RstWriteTIFFOptionTest, RefusedPresetsKeepTheDefaults) {
  const RstMMROption mmr;
  struct Case {
    const char* name;
    unsigned x, y;
    int encode_type;
    const RstCodingOption* option;
  };
  // Each case has one bad argument among good ones, so that the refusal can only come from that
  // one.
  const Case cases[] = {
      {"encode type 5", 200, 200, 5, nullptr},   {"encode type 8", 200, 200, 8, nullptr},
      {"encode type 9", 200, 200, 9, nullptr},   {"encode type 11", 200, 200, 11, nullptr},
      {"encode type 12", 200, 200, 12, nullptr}, {"encode type 13", 200, 200, 13, nullptr},
      {"encode type 14", 200, 200, 14, nullptr}, {"encode type 15", 200, 200, 15, nullptr},
      {"zero x resolution", 0, 200, 3, nullptr}, {"zero y resolution", 200, 0, 3, nullptr},
      {"MMR option for MH", 200, 200, 1, &mmr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      // While this scope lives, the report is recorded and the constructor returns, which lets the
      // fields be checked. The inner block ends it before the throwing check below.
      RstTestReportScope reports;
      const RstWriteTIFFOption option(c.x, c.y, c.encode_type, 16, c.option);
      EXPECT_TRUE(reports.has_error(-2, "RstWriteTIFFOption::RstWriteTIFFOption()"));
      EXPECT_EQ(option.compression().value(), 1u);
      EXPECT_EQ(option.x_resolution, (RstRational{0, 1}));
      // 16 rows per strip were passed, but the constructor returned before storing them.
      EXPECT_EQ(option.rows_per_strip_, 0u);
    }
    // With no scope in place the same report leaves the constructor as an RstStatus exception.
    EXPECT_THROW(RstWriteTIFFOption(c.x, c.y, c.encode_type, 16, c.option), RstStatus);
  }
}

// A coding option that counts its live objects, to see clones come and go.
class CountedOption : public RstMMROption {
 public:
  static std::atomic<int> live;
  CountedOption() { ++live; }
  // clone goes through this constructor, so it has to count too, or the destructor would take the
  // counter below the number of living objects.
  CountedOption(const CountedOption& other) : RstMMROption(other) { ++live; }
  ~CountedOption() override { --live; }
  RstCodingOption* clone() const override { return new CountedOption(*this); }
};
std::atomic<int> CountedOption::live{0};

TEST(RstWriteTIFFOptionTest, CopiesShareOneCloneOfTheCodingOption) {
  {
    const CountedOption callers;
    ASSERT_EQ(CountedOption::live, 1);
    {
      const RstWriteTIFFOption option(200, 200, 3, 0, &callers);
      EXPECT_EQ(CountedOption::live, 2) << "exactly one clone";
      ASSERT_TRUE(option.encoder_option);
      EXPECT_NE(option.encoder_option.get(), &callers);
      RstWriteTIFFOption copy = option;
      // Both hold the same pointer. Copying the preset shares the clone, so the count stays at 2,
      // the caller's object and one clone.
      EXPECT_EQ(copy.encoder_option, option.encoder_option);
      EXPECT_EQ(CountedOption::live, 2);
    }
    EXPECT_EQ(CountedOption::live, 1) << "the clone is deleted once, the caller's option kept";
  }
  EXPECT_EQ(CountedOption::live, 0);
}

TEST(RstWriteTIFFMRCOptionTest, MaskPreset) {
  const RstWriteTIFFMRCOption option(0, 300, 300, 0, nullptr, nullptr, nullptr, 2, 4);
  EXPECT_EQ(option.compression().value(), 1u);
  // 18 is 16 + 2, where the child preset further down gives only 16.
  EXPECT_EQ(option.new_subfile_type, 18u);
  EXPECT_EQ(option.image_layer, (std::vector<uint32_t>{2, 0}));
  EXPECT_EQ(option.background_reduction, 2u);
  EXPECT_EQ(option.foreground_reduction, 4u);
  EXPECT_EQ(option.layer_mode, 0);
  EXPECT_TRUE(option.is_mrc_mask_layer());

  const RstMMROption mmr;
  // The mask's compression follows from its coding option: the MMR option, type 3, turns
  // Compression 1 into 4.
  const RstWriteTIFFMRCOption coded(1, 400, 400, 0, &mmr, nullptr, nullptr, 1, 1);
  EXPECT_EQ(coded.compression().value(), 4u);
  ASSERT_TRUE(coded.encoder_option);
  EXPECT_EQ(coded.encoder_option->type(), 3);
}

TEST(RstWriteTIFFMRCOptionTest, RefusedMRCPresets) {
  const RstMMROption mmr;
  struct Case {
    const char* name;
    int mode;
    const RstCodingOption* background;
    const RstCodingOption* foreground;
    unsigned background_reduction, foreground_reduction;
  };
  // Reductions of 1, 2 and 4 are accepted by other tests here, and an MMR option is accepted for
  // the mask but not for the background or foreground layer.
  const Case cases[] = {
      {"reduction 3", 0, nullptr, nullptr, 3, 1},    {"reduction 16", 0, nullptr, nullptr, 1, 16},
      {"reduction 0", 0, nullptr, nullptr, 0, 1},    {"MMR background", 0, &mmr, nullptr, 1, 1},
      {"MMR foreground", 0, nullptr, &mmr, 1, 1},    {"layer mode 3", 3, nullptr, nullptr, 1, 1},
      {"layer mode -1", -1, nullptr, nullptr, 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    const RstWriteTIFFMRCOption option(c.mode, 300, 300, 0, nullptr, c.background, c.foreground,
                                       c.background_reduction, c.foreground_reduction);
    EXPECT_TRUE(reports.has_error(-2, "RstWriteTIFFMRCOption::RstWriteTIFFMRCOption()"));
    // A refused preset carries none of the mixed raster content marks, so it does not pass for a
    // mask page.
    EXPECT_EQ(option.new_subfile_type, 0u);
    EXPECT_TRUE(option.image_layer.empty());
  }
}

TEST(RstWriteTIFFMRCOptionTest, FromAPlainPreset) {
  const CountedOption callers;
  RstWriteTIFFOption plain(300, 300, 3, 0, &callers);
  plain.new_subfile_type = 0x12;
  plain.software = "preset";
  const RstWriteTIFFMRCOption option(plain);
  EXPECT_EQ(option.software, "preset");
  EXPECT_EQ(option.compression().value(), 4u);
  // Compression 4 came over with the header fields, but the coding option did not, so the two are
  // checked separately.
  EXPECT_FALSE(option.encoder_option) << "the coding option is not carried";
  EXPECT_EQ(option.background_reduction, 1u);
  EXPECT_EQ(option.foreground_reduction, 1u);
  EXPECT_EQ(option.layer_mode, 1);
  EXPECT_FALSE(option.foreground_coding_option);
  EXPECT_FALSE(option.background_coding_option);
}

TEST(RstWriteTIFFMRCOptionTest, ChildPreset) {
  const RstWriteTIFFMRCChildOption child(150, 150, nullptr);
  EXPECT_EQ(child.compression().value(), 1u);
  EXPECT_EQ(child.new_subfile_type, 16u);
  // The first value sets the child apart from the mask preset, which has 2 there.
  EXPECT_EQ(child.image_layer, (std::vector<uint32_t>{0, 0}));
  EXPECT_EQ(child.x_resolution, (RstRational{150, 1}));
}

TEST(RstWriteTIFFOptionTest, JPEGOptionSetsYCbCrSubSampling) {
  struct Case {
    const char* name;
    uint32_t sampling_code;
    std::vector<uint16_t> expected;
  };
  // The unknown code still passes as a JPEG option. It gives 1 and 1 because the field is filled
  // with ones before the code is looked up.
  const Case cases[] = {
      {"no sub-sampling", 0x11101110, {1, 1}}, {"2 by 1", 0x12201110, {2, 1}},
      {"2 by 2", 0x12201220, {2, 2}},          {"4 by 1", 0x14401110, {4, 1}},
      {"unknown code", 0x12345678, {1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const RstEncodeJPEGOption jpeg(80, c.sampling_code);
    const RstWriteTIFFOption option(200, 200, 4, 8, &jpeg);
    EXPECT_EQ(option.compression().value(), 7u);
    EXPECT_EQ(option.ycbcr_subsampling, c.expected);
    const auto* held = dynamic_cast<const RstEncodeJPEGOption*>(option.encoder_option.get());
    ASSERT_NE(held, nullptr);
    // The preset holds its own clone, so the fields are compared one by one instead of the
    // pointers.
    EXPECT_NE(held, &jpeg);
    EXPECT_EQ(held->quality, 80);
    EXPECT_EQ(held->sampling_code, c.sampling_code);
    EXPECT_EQ(held->mode, 1);
  }
  // A plain JPEG option or none leaves the field alone.
  const RstJPEGOption plain;
  EXPECT_TRUE(RstWriteTIFFOption(200, 200, 4, 8, &plain).ycbcr_subsampling.empty());
  EXPECT_TRUE(RstWriteTIFFOption(200, 200, 4).ycbcr_subsampling.empty());
}

TEST(RstEncodeJPEGOptionTest, ConstructsAndClones) {
  const RstEncodeJPEGOption option(75, 0x12201220);
  EXPECT_EQ(option.type(), 4);
  EXPECT_EQ(option.quality, 75);
  EXPECT_EQ(option.sampling_code, 0x12201220u);
  EXPECT_EQ(option.mode, 1);
  EXPECT_FALSE(option.tables());
  EXPECT_EQ(option.color_type(), nullptr);
  EXPECT_EQ(option.reserved_int(), 0);
  EXPECT_EQ(option.rows_per_strip(), 0);
  RstEncodeJPEGOption changed(50, 0x11101110);
  // mode is no constructor argument. Changing it afterwards shows that clone copies the fields and
  // does not just build a new option from quality and sampling code.
  changed.mode = 3;
  const std::unique_ptr<RstCodingOption> copy(changed.clone());
  const auto* jpeg = dynamic_cast<const RstEncodeJPEGOption*>(copy.get());
  ASSERT_NE(jpeg, nullptr);
  EXPECT_EQ(jpeg->quality, 50);
  EXPECT_EQ(jpeg->sampling_code, 0x11101110u);
  EXPECT_EQ(jpeg->mode, 3);
}

TEST(RstEncodeJPEGOptionTest, SubSamplingOfTheKnownCodes) {
  struct Case {
    uint32_t code;
    bool known;
    uint16_t horizontal, vertical;
  };
  const Case cases[] = {
      {0x11101110, true, 1, 1}, {0x12201110, true, 2, 1},  {0x12201220, true, 2, 2},
      {0x14401110, true, 4, 1}, {0x22201110, false, 7, 7}, {0, false, 7, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    // 7 is no sub-sampling value in the table, so finding it again afterwards proves that an
    // unknown code left both outputs untouched.
    uint16_t h = 7, v = 7;
    EXPECT_EQ(RstEncodeJPEGOption::subsampling_of(c.code, h, v), c.known);
    EXPECT_EQ(h, c.horizontal);
    EXPECT_EQ(v, c.vertical);
  }
}

}  // namespace
