#include "raster/color/RstConvertBits8To1ED.h"

#include <gtest/gtest.h>

#include <cstring>

#include "raster/color/ColorTestKit.h"
#include "raster/core/RstColorType.h"
#include "raster/core/RstStatus.h"
#include "raster/core/testing/RstTestReportScope.h"

namespace {

std::vector<std::uint8_t> bits(const char* s) {
  std::vector<std::uint8_t> out((std::strlen(s) + 7) / 8, 0);
  for (std::size_t i = 0; s[i]; ++i) {
    if (s[i] == '1') out[i / 8] = static_cast<std::uint8_t>(out[i / 8] | (0x80 >> (i % 8)));
  }
  return out;
}

TEST(RstConvertBits8To1EDType1, DiffusesFlatGreyIntoAlternatingLines) {
  struct Case {
    std::uint8_t value;
    std::vector<const char*> want;
  };
  const Case cases[] = {
      {128, {"10101010", "01010101", "10101010", "01010101"}},
      {127, {"01010101", "10101010", "01010101", "10101010"}},
      {64, {"00000000", "01010101", "00000000", "01010101"}},
      {0, {"00000000", "00000000", "00000000", "00000000"}},
      {255, {"11111111", "11111111", "11111111", "11111111"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int{c.value});
    RstRead* src = color_test_source(color_test_header(8, 4, 8, 1, RstColorType::gray()),
                                     Lines(4, std::vector<std::uint8_t>(8, c.value)));
    RstRead* ed = RstConvertBits8To1EDType1::create(src);
    ASSERT_NE(nullptr, ed);
    EXPECT_EQ(1u, ed->line_bytes());
    Lines want;
    for (const char* w : c.want) want.push_back(bits(w));
    EXPECT_EQ(want, color_test_drain(ed));
  }
}

TEST(RstConvertBits8To1EDType1, StopsAfterHeightLinesAndResetRepeats) {
  Lines in = {{200, 0, 255, 100}, {10, 20, 30, 40}, {250, 250, 1, 1}};
  RstTestLog log;
  RstRead* src = color_test_source(color_test_header(4, 3, 8, 1, RstColorType::gray()), in, &log);
  std::unique_ptr<RstRead, RstEnd> ed(RstConvertBits8To1EDType1::create(src));
  ASSERT_TRUE(ed);
  Lines first;
  for (int i = 0; i < 3; ++i) first.push_back(color_test_read(ed.get()));
  EXPECT_EQ(bits("1010"), first[0]);
  EXPECT_TRUE(color_test_read(ed.get()).empty()) << "the (height + 1)-th read";
  ed->reset();
  EXPECT_EQ(1, log.count("source", "reset"));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(first[i], color_test_read(ed.get()));
}

TEST(RstConvertBits8To1EDType1, KeepsTheColourTypeAndSetsOneBit) {
  for (const RstColorType* type : {RstColorType::gray(), RstColorType::gray_reverse()}) {
    RstRead* src = color_test_source(color_test_header(9, 1, 8, 1, type), {});
    std::unique_ptr<RstRead, RstEnd> ed(RstConvertBits8To1EDType1::create(src));
    const RstHeader h(*ed);
    EXPECT_EQ(type, h.color_type);
    EXPECT_EQ(1u, h.bits_per_sample);
    EXPECT_EQ(9u, h.width);
    EXPECT_EQ(2u, ed->line_bytes());
  }
}

TEST(RstConvertBits8To1EDType1, OneBitInputIsReturnedItself) {
  RstRead* src = color_test_source(color_test_header(8, 1, 1, 1, RstColorType::gray()), {});
  EXPECT_EQ(src, RstConvertBits8To1EDType1::create(src));
  src->end();
}

TEST(RstConvertBits8To1EDType1, RefusesWhatItCannotDiffuse) {
  struct Case {
    const char* name;
    RstHeader header;
    int code;
  };
  RstHeader mapped = color_test_header(8, 1, 8, 1, RstColorType::gray(), new RstColormap(8, 1, 2));
  RstHeader coded = color_test_header(8, 1, 8, 1, RstColorType::gray());
  coded.encode_type = RstEncodeType::kJPEG;
  const Case cases[] = {
      {"3 samples", color_test_header(8, 1, 8, 3, RstColorType::rgb()), RST_STATUS_BAD_LINK},
      {"16 bits", color_test_header(8, 1, 16, 1, RstColorType::gray()), RST_STATUS_BAD_LINK},
      {"colour map", mapped, RST_STATUS_BAD_LINK},
      {"coded", coded, RST_STATUS_BAD_LINK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RstTestReportScope reports;
    RstRead* src = color_test_source(c.header, {});
    EXPECT_EQ(nullptr, RstConvertBits8To1EDType1::create(src));
    EXPECT_TRUE(reports.has_error(c.code, "RstConvertBits8To1EDType1::create()"));
    src->end();
  }
  RstTestReportScope reports;
  EXPECT_EQ(nullptr, RstConvertBits8To1EDType1::create(nullptr));
  EXPECT_TRUE(reports.has_error(RST_STATUS_BAD_ARGUMENT, "RstConvertBits8To1EDType1::create()"));
}

TEST(RstConvertBits8To1EDType1, DefaultObserverThrowsAndTheInputStaysWithTheCaller) {
  RstRead* src = color_test_source(color_test_header(8, 1, 8, 3, RstColorType::rgb()), {});
  try {
    RstConvertBits8To1EDType1::create(src);
    ADD_FAILURE() << "no exception";
  } catch (const RstStatus& s) {
    EXPECT_EQ(RST_STATUS_BAD_LINK, s.code());
  }
  EXPECT_TRUE(src->outputs().empty());
  src->end();
}

TEST(RstConvertBits8To1EDType1, ShortInputLineEndsTheOutput) {
  RstRead* src = color_test_source(color_test_header(4, 3, 8, 1, RstColorType::gray()),
                                   {{1, 2, 3, 4}, {1, 2}});
  EXPECT_EQ(1u, color_test_drain(RstConvertBits8To1EDType1::create(src)).size());
}

}  // namespace
