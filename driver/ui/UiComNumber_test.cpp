/*
 * Checks number formatting, parsing, unit conversion and resolution scaling, mainly with tables of
 * inputs and expected results. The tables concentrate on the edges: the limits of 32 bits, zero
 * fractions, buffers that are just too small, and item numbers right beside an accepted range.
 * Refusals are checked together with what the call leaves in its output where the function
 * promises something about it.
 */
#include "driver/ui/UiComNumber.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/gdi/device_context.h"
#include "platform/gdi/gdi_api.h"

namespace {

TEST(UiComNumber, FormatDecimal) {
  struct Case {
    int decimals;
    BOOL isSigned;
    DWORD flags;
    LONG value;
    const char16_t* text;  // null: refused
  };
  // 1200 appears with and without the drop-zero flag to show that it removes ".00", while 1201
  // keeps its ".01" under the same flag. The row with -5 checks both the sign before a zero
  // integer part and the padding of the fraction.
  const Case cases[] = {
      {2, FALSE, 0x40, 1205, u"12.05"},
      {2, FALSE, 0x140, 1200, u"12"},
      {2, FALSE, 0x40, 1200, u"12.00"},
      {2, FALSE, 0x140, 1201, u"12.01"},
      {1, TRUE, 0x40, -46, u"-4.6"},
      {1, FALSE, 0x40, 46, u"4.6"},
      {3, TRUE, 0x40, -5, u"-0.005"},
      {2, FALSE, 0x40, -1, u"42949672.95"},  // unsigned: the 32 bits
      {0, FALSE, 0x40, 75, u"75"},
      {2, FALSE, 0x100, 1205, nullptr},  // only with 0x40
      {10, FALSE, 0x40, 1, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.value << " " << c.decimals << " " << c.flags);
    // The leading x shows that a refused call really empties the text.
    WCHAR out[24] = {u'x'};
    EXPECT_EQ(UiComFormatDecimal(out, 24, c.decimals, c.isSigned, c.flags, c.value),
              c.text != nullptr ? TRUE : FALSE);
    EXPECT_EQ(std::u16string(out), c.text != nullptr ? c.text : u"");
  }
  WCHAR small[5];
  EXPECT_FALSE(UiComFormatDecimal(small, 5, 2, FALSE, 0x40, 1205));  // "12.05" needs 6
  EXPECT_EQ(small[0], 0);
  // The same five characters suffice here: "12" and its terminator need three.
  EXPECT_TRUE(UiComFormatDecimal(small, 5, 2, FALSE, 0x140, 1200));
}

TEST(UiComNumber, ParseInt) {
  struct Case {
    const char* text;
    bool ok;
    DWORD bits;
  };
  // Both limits stand beside the first number past them. "0000000042" fills the ten digits
  // allowed, while "12345678901" is refused for its eleven.
  const Case cases[] = {
      {"4294967295", true, 0xFFFFFFFFu},
      {"4294967296", false, 0},
      {"+12", true, 12},
      {"-2147483648", true, 0x80000000u},
      {"-2147483649", false, 0},
      {"1 2", false, 0},
      {"0", true, 0},
      {"-0", true, 0},
      {"", false, 0},
      {"-", false, 0},
      {"12345678901", false, 0},
      {"0000000042", true, 42},
      {"12a", false, 0},
      {" 12", false, 0},
      {"+-1", false, 0},
      {"-7", true, static_cast<DWORD>(-7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    LONG value = 31;
    EXPECT_EQ(UiComParseInt(c.text, &value), c.ok ? TRUE : FALSE);
    if (c.ok) {
      // Compared as a DWORD, because 4294967295 is stored in the LONG as -1.
      EXPECT_EQ(static_cast<DWORD>(value), c.bits);
    }
  }
  LONG value = 0;
  EXPECT_FALSE(UiComParseInt(nullptr, &value));
  EXPECT_FALSE(UiComParseInt("1", nullptr));
}

TEST(UiComNumber, UnitConversions) {
  struct Case {
    LONG metric, inch;  // metric -> inch
  };
  // Each row gives the input first and the expected inches second; -254 gives -99 where 254 gives
  // 100, so the rounding is not symmetric about zero.
  const Case toInch[] = {{254, 100}, {0, 0}, {2970, 1169}, {2100, 827}, {1, 0}, {-254, -99}};
  for (const Case& c : toInch) {
    SCOPED_TRACE(c.metric);
    EXPECT_EQ(UiComMetricToInch(c.metric), c.inch);
  }
  // The columns keep their order, so here the second number is the input. 1169 comes back as 2969
  // although 2970 converts to 1169: a round trip can lose a tenth of a millimetre.
  const Case toMetric[] = {{254, 100}, {0, 0}, {2969, 1169}, {3, 1}, {2540, 1000}};
  for (const Case& c : toMetric) {
    SCOPED_TRACE(c.inch);
    EXPECT_EQ(UiComInchToMetric(c.inch), c.metric);
  }
  // No overflow where the product leaves 32 bits.
  EXPECT_EQ(UiComInchToMetric(200000000), 508000000);
}

TEST(UiComNumber, DecimalsOfLengthItems) {
  struct Case {
    WORD item;
    BOOL inch;
    int found, decimals;
  };
  const Case cases[] = {{351, TRUE, 1, 2},   {354, FALSE, 1, 1},  {5407, TRUE, 1, 2},
                        {5426, FALSE, 1, 1}, {373, TRUE, 1, 1},   {373, FALSE, 1, 0},
                        {355, TRUE, 0, -5},  {5427, TRUE, 0, -5}, {8, FALSE, 0, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // No accepted item gives -5, so finding it afterwards proves that nothing was written.
    int decimals = -5;
    EXPECT_EQ(UiComUnitDecimals(c.item, c.inch, &decimals), c.found);
    EXPECT_EQ(decimals, c.decimals);
  }
}

TEST(UiComNumber, ScaleForDpi) {
  EXPECT_EQ(UiComScaleForDpi(nullptr, 40, LOGPIXELSX), 40);
  HDC screen = GetDC(nullptr);
  ASSERT_NE(screen, nullptr);
  for (int index : {LOGPIXELSX, LOGPIXELSY}) {
    const int dpi = GetDeviceCaps(screen, index);
    // The expected value follows the screen's own resolution, so the test does not depend on one
    // setting; at 96 it is 40, at 144 it is 60.
    EXPECT_EQ(UiComScaleForDpi(screen, 40, index), 40 * dpi / 96);
  }
  ReleaseDC(nullptr, screen);
}

}  // namespace
