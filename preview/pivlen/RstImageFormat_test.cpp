/*
 * Checks the name table against literal numbers, so that a reordered table shows, and checks that
 * a copied format keeps its value.
 */
#include "preview/pivlen/RstImageFormat.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RstImageFormat, NamesEveryValueOfTheTableAndUnknownOutsideIt) {
  struct Case {
    int32_t value;
    const char* name;
  };
  // 15 is the first value past the table; -1 and INT32_MIN reach the sign test, INT32_MAX the size
  // test.
  const Case cases[] = {
      {0, "TIFF"},
      {1, "JFIF"},
      {2, "JPEG_FAX"},
      {3, "SunRaster"},
      {4, "WindowsBitmap"},
      {5, "CALSRasterType1"},
      {6, "PNG"},
      {7, "GIF"},
      {8, "EDMICS-MMR"},
      {9, "EXIF"},
      {10, "RTL"},
      {11, "MNG"},
      {12, "PDF"},
      {13, "EDMICS-RLC"},
      {14, "QVM"},
      {15, "Unknown"},
      {-1, "Unknown"},
      {INT32_MIN, "Unknown"},
      {INT32_MAX, "Unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const RstImageFormat format(c.value);
    EXPECT_EQ(format.name(), c.name);
    EXPECT_EQ(format.value(), c.value);
    EXPECT_EQ(format.is_tiff(), c.value == 0);
  }
}

TEST(RstImageFormat, CopiesKeepTheValue) {
  RstImageFormat a(RstImageFormat::kPNG);
  const RstImageFormat b = a;
  // b was copied before this assignment, so it has to stay PNG while a becomes TIFF.
  a = RstImageFormat(RstImageFormat::kTIFF);
  EXPECT_EQ(b.name(), "PNG");
  EXPECT_TRUE(a.is_tiff());
}

}  // namespace
