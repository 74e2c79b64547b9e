// The absent markers of the Exif private tag record and the signed rational
// conversion.
#include "raster/tiff/RstExifPrivateTags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

// Checks one or more fields of each marker kind, since the constructors set them group by group.
TEST(RstExifPrivateTags, ConstructionSetsTheAbsentMarkers) {
  RstExif22PrivateTags t;
  EXPECT_EQ(std::string(t.exif_version.begin(), t.exif_version.end()), "0220");
  EXPECT_EQ(t.color_space, 0xFF00u);
  EXPECT_EQ(t.interoperability_ifd_pointer, 0u);
  EXPECT_EQ(t.flash, 0xFFFFFFFFu);
  EXPECT_EQ(t.pixel_x_dimension, 0xFFFFFFFFu);
  EXPECT_EQ(t.sharpness, 0xFFFFFFFFu);
  EXPECT_EQ(t.exposure_time, (RstRational{0xFFFFFFFF, 1}));
  EXPECT_EQ(t.digital_zoom_ratio, (RstRational{0xFFFFFFFF, 1}));
  EXPECT_EQ(t.subject_distance, (RstRational{0xFFFFFFFE, 1}));
  EXPECT_EQ(t.brightness_value, (RstSRational{-99999, 1}));
  EXPECT_EQ(t.spare, (RstRational{0, 1}));
  EXPECT_TRUE(t.user_comment.empty() && t.image_unique_id.empty() && t.subject_area.empty());

  RstExif21PrivateTags old;
  EXPECT_EQ(std::string(old.exif_version.begin(), old.exif_version.end()), "0210");

  // One single value, one string and one vector are changed, so that each of these loops or
  // assignments in reset() has something to undo.
  t.flash = 7;
  t.date_time_original = "x";
  t.iso_speed_ratings = {100};
  t.reset();
  EXPECT_EQ(t.flash, 0xFFFFFFFFu);
  EXPECT_TRUE(t.date_time_original.empty());
  EXPECT_TRUE(t.iso_speed_ratings.empty());
  // The record is a 2.2 one, yet reset() belongs to the 2.1 base and writes that version.
  EXPECT_EQ(std::string(t.exif_version.begin(), t.exif_version.end()), "0210");

  RstRational r{3, 4};
  rst_rational_clear(r);
  EXPECT_EQ(r, (RstRational{0, 0}));
}

TEST(RstExifPrivateTags, SignedRationalFromDouble) {
  struct Case {
    double x;
    RstSRational want;
  };
  // Fractions with a power-of-two denominator come out exact: -1.25 becomes -5 * 2^28 over 2^30,
  // reduced to -5/4. 1e-12 times 2^30 is about 0.001 and truncates to 0.
  const Case cases[] = {
      {0.0, {0, 1}},
      {-3.0, {-3, 1}},
      {0.5, {1, 2}},
      {-0.25, {-1, 4}},
      {-1.25, {-5, 4}},
      {6.5, {13, 2}},
      {1e-12, {0, 1}},
      {3e9, {2147483647, 1}},
      {-3e9, {-2147483647 - 1, 1}},
      {std::numeric_limits<double>::quiet_NaN(), {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    EXPECT_EQ(rst_srational_from_double(c.x), c.want);
  }
  // An inexact value lands within one step of the denominator.
  for (double x : {0.1, -2.7, 1000.3333, -123456.789}) {
    SCOPED_TRACE(x);
    const RstSRational r = rst_srational_from_double(x);
    // Fatal, because the next check divides by it.
    ASSERT_GT(r.denominator, 0);
    EXPECT_NEAR(static_cast<double>(r.numerator) / r.denominator, x, 2.0 / r.denominator);
    // Guards against a coarse result. The largest magnitude here, 123456, takes 18 bits and still
    // leaves a denominator of 2^13 = 8192.
    EXPECT_GT(r.denominator, 1000);
  }
}

}  // namespace
