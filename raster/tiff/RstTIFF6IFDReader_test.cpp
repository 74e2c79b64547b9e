/*
 * Builds small TIFF files in memory, damages chosen fields, reads the page at a given check level
 * and compares the reported codes and the repaired header. Most cases sit in one table that is run
 * in both byte orders. The separate tests cover the exact message text, the exception thrown when
 * no report scope is open, and a fake JPEG probe whose header overrides the page. The probe is
 * process-wide state, so the test that installs it also removes it.
 */
#include "raster/tiff/RstTIFF6IFDReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "raster/core/RstColorType.h"
#include "raster/core/testing/RstTestReportScope.h"
#include "raster/tiff/testing/TiffTestRead.h"

namespace {

// Keeps the order of the reports, so a comparison also checks the order in which the rules run.
std::vector<int> codes(const RstTestReportScope& reports) {
  std::vector<int> out;
  for (const auto& m : reports.messages()) out.push_back(m.code);
  return out;
}

// Printed when the codes differ, to show which rules spoke.
std::string texts(const RstTestReportScope& reports) {
  std::string out;
  for (const auto& m : reports.messages()) out += std::to_string(m.code) + " " + m.text + "\n";
  return out;
}

// One damaged page: the edit to its entries, the level it is read at, the exact codes expected in
// order, and an optional look at the resulting header.
struct DamageCase {
  const char* name;
  std::function<void(std::vector<TiffTestEntry>&)> damage;
  int8_t level;
  std::vector<int> codes;
  std::function<void(RstReadTIFFHeader&)> check;
};

void read_damaged(const DamageCase& c, bool big) {
  SCOPED_TRACE(std::string(c.name) + " level " + std::to_string(c.level) + (big ? " MM" : " II"));
  TiffTestFile f(big);
  // 32 bytes are exactly the good page's data: 64 pixels of one bit make 8 bytes a row, times 4
  // rows.
  const uint32_t strip = f.add_data(std::vector<uint8_t>(32, 0));
  std::vector<TiffTestEntry> entries = tiff_test_page(strip);
  c.damage(entries);
  f.add_ifd(entries);
  TiffTestRead file(f.bytes());
  // While this scope is open, errors are recorded and not thrown, so even a refused page gives a
  // header to inspect.
  RstTestReportScope reports;
  auto h = file.page(1, c.level);
  EXPECT_EQ(codes(reports), c.codes) << texts(reports);
  // Holds for refused pages too: this field is not the result of the rules.
  EXPECT_EQ(h->status, 1);
  // A case with nullptr here is about its codes alone.
  if (c.check) c.check(*h);
}

const std::vector<DamageCase>& damage_cases() {
  using E = std::vector<TiffTestEntry>;
  // Entries are written as {tag, type, values}, with the TIFF types 3 for SHORT, 4 for LONG and 5
  // for RATIONAL. Cases that share a name differ in level, to show how the same damage is reported
  // at each.
  static const std::vector<DamageCase> cases = {
      {"good page",
       [](E&) {},
       3,
       {},
       [](RstReadTIFFHeader& h) { EXPECT_EQ(h.rows_per_strip_, 4u); }},
      {"no StripOffsets", [](E& e) { tiff_test_drop(e, 273); }, 1, {-13}, nullptr},
      {"no StripOffsets", [](E& e) { tiff_test_drop(e, 273); }, 3, {-13}, nullptr},
      {"no StripOffsets", [](E& e) { tiff_test_drop(e, 273); }, 0, {}, nullptr},
      {"zero width",
       [](E& e) {
         tiff_test_set(e, {256, 3, {0}});
       },
       2,
       {-201},
       nullptr},
      {"zero length",
       [](E& e) {
         tiff_test_set(e, {257, 3, {0}});
         // RowsPerStrip goes to 0 as well; a larger value would exceed the zero length and add a
         // 13 to the expected codes.
         tiff_test_set(e, {278, 3, {0}});
       },
       2,
       {-202},
       nullptr},
      {"zero width unchecked",
       [](E& e) {
         // The same damage gives -201 at level 2, but at -1 no rule is run.
         tiff_test_set(e, {256, 3, {0}});
       },
       -1,
       {},
       nullptr},
      {"BlackIsZero with Group 4",
       [](E& e) {
         // Group 4 is Compression 4, so the photometric value of 1 is turned to 0 with a warning.
         tiff_test_set(e, {259, 3, {4}});
         tiff_test_set(e, {262, 3, {1}});
       },
       2,
       {204},
       [](RstReadTIFFHeader& h) { EXPECT_EQ(h.photometric_interpretation, 0u); }},
      {"BlackIsZero with Group 4",
       [](E& e) {
         // Level 1 makes the same repair as level 2 but reports it as an error, hence the negative
         // code.
         tiff_test_set(e, {259, 3, {4}});
         tiff_test_set(e, {262, 3, {1}});
       },
       1,
       {-204},
       [](RstReadTIFFHeader& h) { EXPECT_EQ(h.photometric_interpretation, 0u); }},
      {"BlackIsZero with Group 4",
       [](E& e) {
         // Level 0 stops before the rules, so the conflicting value stays 1.
         tiff_test_set(e, {259, 3, {4}});
         tiff_test_set(e, {262, 3, {1}});
       },
       0,
       {},
       [](RstReadTIFFHeader& h) { EXPECT_EQ(h.photometric_interpretation, 1u); }},
      {"8 bits with Group 4",
       [](E& e) {
         tiff_test_set(e, {259, 3, {4}});
         tiff_test_set(e, {258, 3, {8}});
       },
       2,
       {203},
       [](RstReadTIFFHeader& h) { EXPECT_EQ(h.bits_per_sample, std::vector<uint16_t>{1}); }},
      {"one BitsPerSample for RGB",
       [](E& e) {
         tiff_test_set(e, {262, 3, {2}});
         tiff_test_set(e, {277, 3, {3}});
         // The single 8 is repeated for the three samples.
         tiff_test_set(e, {258, 3, {8}});
       },
       2,
       {203},
       [](RstReadTIFFHeader& h) {
         EXPECT_EQ(h.bits_per_sample, (std::vector<uint16_t>{8, 8, 8}));
       }},
      {"zero samples",
       [](E& e) {
         // A count of 0 is below the one sample that gray needs. The existing single BitsPerSample
         // value then fits, so there is one report.
         tiff_test_set(e, {277, 3, {0}});
       },
       2,
       {203},
       [](RstReadTIFFHeader& h) { EXPECT_EQ(h.samples_per_pixel, 1u); }},
      {"bilevel with three samples",
       [](E& e) {
         // Reported twice: the count drops from 3 to 1 first, and then the three depths no longer
         // match it.
         tiff_test_set(e, {277, 3, {3}});
         tiff_test_set(e, {258, 3, {1, 1, 1}});
       },
       2,
       {203, 203},
       [](RstReadTIFFHeader& h) {
         EXPECT_EQ(h.samples_per_pixel, 1u);
         EXPECT_EQ(h.bits_per_sample, std::vector<uint16_t>{1});
       }},
      {"sample count no SHORT holds",
       [](E& e) {
         tiff_test_set(e, {262, 3, {2}});
         // LONG is the wrong type for this tag, which gives the 13 while reading. The one depth
         // then disagrees with 70000 samples (203), and the count exceeds 0xFFFF (-13).
         tiff_test_set(e, {277, 4, {70000}});
         tiff_test_set(e, {258, 3, {8}});
       },
       2,
       {13, 203, -13},
       nullptr},
      {"indexed ITU Lab keeps its one sample and its colour map",
       [](E& e) {
         tiff_test_set(e, {258, 3, {8}});
         tiff_test_set(e, {262, 3, {10}});
         tiff_test_set(e, {320, 3, std::vector<uint32_t>(3 * 256, 0x8080)});
         // Tag 346 marks the samples as colour map indexes. It is not in the tag table of
         // RstTIFF6IFDReader, so take_entry returns false for it.
         tiff_test_set(e, {346, 3, {1}});
       },
       3,
       {},
       [](RstReadTIFFHeader& h) {
         EXPECT_EQ(h.samples_per_pixel, 1u);
         EXPECT_EQ(h.bits_per_sample, std::vector<uint16_t>{8});
         EXPECT_TRUE(h.is_colour_mapped());
         RstHeader out;
         ASSERT_TRUE(h.rst_header(out));
         EXPECT_EQ(out.color_type, RstColorType::itu_lab());
         EXPECT_EQ(out.samples_per_pixel, 1u);
         ASSERT_TRUE(out.colormap);
         EXPECT_EQ(out.colormap->entries(), 256u);
       }},
      {"ITU Lab of two samples with a colour map gets the three of its colour type",
       [](E& e) {
         tiff_test_set(e, {258, 3, {8, 8}});
         tiff_test_set(e, {262, 3, {10}});
         tiff_test_set(e, {277, 3, {2}});
         // The map does not make this page indexed. The samples go from 2 to 3, then the depths
         // from two to three, giving 203 twice.
         tiff_test_set(e, {320, 3, std::vector<uint32_t>(3 * 256, 0x8080)});
       },
       2,
       {203, 203},
       [](RstReadTIFFHeader& h) {
         EXPECT_EQ(h.samples_per_pixel, 3u);
         EXPECT_FALSE(h.is_colour_mapped());
       }},
      {"one-sample ITU Lab without a colour map is L*",
       [](E& e) {
         // One sample is enough here, because without a map the page counts as L* alone and not as
         // full Lab.
         tiff_test_set(e, {258, 3, {8}});
         tiff_test_set(e, {262, 3, {10}});
       },
       3,
       {},
       [](RstReadTIFFHeader& h) {
         EXPECT_EQ(h.samples_per_pixel, 1u);
         EXPECT_FALSE(h.is_colour_mapped());
         EXPECT_EQ(h.rst_color_type(), RstColorType::lstar());
       }},
      {"no BitsPerSample",
       [](E& e) { tiff_test_drop(e, 258); },
       0,
       {},
       [](RstReadTIFFHeader& h) { EXPECT_EQ(h.bits_per_sample, std::vector<uint16_t>{1}); }},
      {"two strips, one byte count",
       [](E& e) {
         // Two strips of 2 rows cover the 4 rows, so the missing byte count is the one fault; it
         // is filled in as 0.
         tiff_test_set(e, {273, 4, {8, 16}});
         tiff_test_set(e, {278, 3, {2}});
       },
       2,
       {13},
       [](RstReadTIFFHeader& h) {
         EXPECT_EQ(h.strip_byte_counts, (std::vector<uint32_t>{32, 0}));
       }},
      {"RowsPerStrip short of one strip",
       [](E& e) {
         // A single strip of 2 rows cannot cover 4, so the rows rule sets it to 4.
         tiff_test_set(e, {278, 3, {2}});
       },
       2,
       {13},
       [](RstReadTIFFHeader& h) { EXPECT_EQ(h.rows_per_strip_, 4u); }},
      {"RowsPerStrip of the whole image",
       [](E& e) {
         // Replaced by the image length before the rules start, so nothing is reported.
         tiff_test_set(e, {278, 4, {0xFFFFFFFF}});
       },
       2,
       {},
       [](RstReadTIFFHeader& h) { EXPECT_EQ(h.rows_per_strip_, 4u); }},
      {"no RowsPerStrip",
       [](E& e) { tiff_test_drop(e, 278); },
       0,
       {},
       [](RstReadTIFFHeader& h) { EXPECT_EQ(h.rows_per_strip_, 4u); }},
      {"no XResolution", [](E& e) { tiff_test_drop(e, 282); }, 2, {100}, nullptr},
      {"no XResolution", [](E& e) { tiff_test_drop(e, 282); }, 1, {-100}, nullptr},
      {"no YResolution", [](E& e) { tiff_test_drop(e, 283); }, 2, {100}, nullptr},
      {"XResolution 0/0",
       [](E& e) {
         // 0/0 has no value and so is not a resolution of zero; unlike a missing tag, it brings no
         // 100.
         tiff_test_set(e, {282, 5, {0, 0}});
       },
       2,
       {},
       nullptr},
      {"PlanarConfiguration 2 with one sample",
       [](E& e) {
         tiff_test_set(e, {284, 3, {2}});
       },
       2,
       {13},
       [](RstReadTIFFHeader& h) { EXPECT_EQ(h.planar_configuration, 1u); }},
      {"Compression as LONG",
       [](E& e) {
         // A wrong but still integral type is a warning, whereas the RATIONAL in the next case is
         // an error at the same level.
         tiff_test_set(e, {259, 4, {1}});
       },
       2,
       {13},
       nullptr},
      {"Compression as RATIONAL",
       [](E& e) {
         tiff_test_set(e, {259, 5, {1, 1}});
       },
       2,
       {-13},
       nullptr},
      {"old-style JPEG without its stream offset",
       [](E& e) {
         // The first 13 comes from the missing stream offset, which moves to the strip. The second
         // follows from the stated length of 0, which grows by the strip's 32 bytes.
         tiff_test_set(e, {259, 3, {6}});
         tiff_test_set(e, {262, 3, {1}});
       },
       3,
       {13, 13},
       [](RstReadTIFFHeader& h) {
         EXPECT_EQ(h.jpeg_interchange_format, h.strip_offsets[0]);
         EXPECT_EQ(h.jpeg_interchange_format_length, 32u);
       }},
      {"YCbCr without sub-sampling",
       [](E& e) {
         tiff_test_set(e, {262, 3, {6}});
         tiff_test_set(e, {277, 3, {3}});
         tiff_test_set(e, {258, 3, {8, 8, 8}});
         // 64 pixels of 3 bytes in 4 rows are 768 bytes, just what full-size chroma takes, so the
         // factors become 1 and 1 rather than 2 and 2.
         tiff_test_set(e, {279, 4, {64 * 3 * 4}});
       },
       2,
       {},
       [](RstReadTIFFHeader& h) {
         EXPECT_EQ(h.ycbcr_subsampling, (std::vector<uint16_t>{1, 1}));
       }},
      {"ReferenceBlackWhite as LONG",
       [](E& e) {
         tiff_test_set(e, {532, 4, {0, 255, 128, 255, 128, 255}});
       },
       2,
       {},
       [](RstReadTIFFHeader& h) {
         EXPECT_EQ(
             h.reference_black_white,
             (std::vector<RstRational>{{0, 1}, {255, 1}, {128, 1}, {255, 1}, {128, 1}, {255, 1}}));
       }},
      {"ReferenceBlackWhite as RATIONAL",
       [](E& e) {
         // Three rationals: 255/2 twice, each rounded from 127.5 to 128, and 7/0, which is taken
         // as 0.
         tiff_test_set(e, {532, 5, {255, 2, 255, 2, 7, 0}});
       },
       2,
       {},
       [](RstReadTIFFHeader& h) {
         EXPECT_EQ(h.reference_black_white_values, (std::vector<uint32_t>{128, 128, 0}));
       }},
  };
  return cases;
}

TEST(RstTIFF6IFDReaderTest, DamagedPagesGetTheirRepairsAndCodes) {
  // Runs the whole table in II and in MM byte order, since the repairs must not depend on it.
  for (bool big : {false, true}) {
    for (const DamageCase& c : damage_cases()) read_damaged(c, big);
  }
}

TEST(RstTIFF6IFDReaderTest, MissingStripOffsetsReportsItsText) {
  TiffTestFile f;
  // No strip data is added at offset 8; the test reads the page header and not the pixels.
  std::vector<TiffTestEntry> entries = tiff_test_page(8);
  tiff_test_drop(entries, 273);
  f.add_ifd(entries);
  TiffTestRead file(f.bytes());
  RstTestReportScope reports;
  file.page(1, 1);
  EXPECT_TRUE(reports.has_error(
      -13, "RstTIFF6IFDReader::validate_consistency() - strip_offsets doesn't exist."));
}

TEST(RstTIFF6IFDReaderTest, DefaultObserverRefusesTheStrictErrors) {
  TiffTestFile f;
  std::vector<TiffTestEntry> entries = tiff_test_page(8);
  tiff_test_set(entries, {262, 3, {1}});
  tiff_test_set(entries, {259, 3, {4}});
  f.add_ifd(entries);
  TiffTestRead file(f.bytes());
  // No report scope is open here, so the strict -204 arrives as a thrown RstStatus.
  try {
    file.page(1, 1);
    ADD_FAILURE() << "no error";
  } catch (const RstStatus& s) {
    EXPECT_EQ(s.code(), -204);
  }
}

// An embedded JPEG stream whose header disagrees with every field it can.
bool nested_ycbcr(InputStorage&, RstTIFFIFDReader::NestedInfo& info) {
  // Ignores the stream, so the test needs no real JPEG data. The vertical resolution is not set,
  // and the page keeps its own.
  info.width = 80;
  info.height = 6;
  info.samples_per_pixel = 3;
  info.bits_per_sample = 8;
  info.color_type = RstColorType::ycbcr();
  info.x_resolution = 300;
  return true;
}

TEST(RstTIFF6IFDReaderTest, EmbeddedJPEGHeaderOverridesThePage) {
  const RstTIFFJPEGProbe probe{nested_ycbcr, nullptr};
  RstTIFF6IFDReader::set_jpeg_probe(&probe);
  TiffTestFile f;
  const uint32_t strip = f.add_data(std::vector<uint8_t>(32, 0));
  std::vector<TiffTestEntry> entries = tiff_test_page(strip);
  tiff_test_set(entries, {259, 3, {6}});
  tiff_test_set(entries, {262, 3, {2}});
  // The stream offset equals the strip offset, so create_nested_info has nothing to correct and
  // the codes below come from the rules alone.
  tiff_test_set(entries, {513, 4, {strip}});
  f.add_ifd(entries);
  TiffTestRead file(f.bytes());
  RstTestReportScope reports;
  auto h = file.page(1, 3);
  // Removed before the test ends, because the probe is a local and the global pointer would
  // outlive it.
  RstTIFF6IFDReader::set_jpeg_probe(nullptr);
  // In order: photometric, horizontal resolution, width, height, then 203 three times for the
  // sample count (1 to 3), the number of depths (to {1, 1, 1}) and their value (to 8). The 13 is
  // for the stream length of 0.
  EXPECT_EQ(codes(reports), (std::vector<int>{204, 200, 201, 202, 203, 203, 203, 13}))
      << texts(reports);
  EXPECT_EQ(h->photometric_interpretation, 6u);
  EXPECT_EQ(h->x_resolution, (RstRational{300, 1}));
  EXPECT_EQ(h->image_width, 80u);
  EXPECT_EQ(h->image_length, 6u);
  EXPECT_EQ(h->rows_per_strip_, 6u);
  EXPECT_EQ(h->samples_per_pixel, 3u);
  EXPECT_EQ(h->bits_per_sample, (std::vector<uint16_t>{8, 8, 8}));
  // The page is compressed, so its byte count says nothing about chroma size and the default of 2
  // by 2 is used.
  EXPECT_EQ(h->ycbcr_subsampling, (std::vector<uint16_t>{2, 2}));
}

}  // namespace
