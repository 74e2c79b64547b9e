/*
 * Checks the UTF-16 string helpers against literal inputs and results. The tests share no state,
 * and in the table-driven ones SCOPED_TRACE names the failing row. Parsing, comparison and bounded
 * copies come first, then the UTF-8 conversions, where text replaces bad bytes while file names
 * carry them through.
 */
#include <gtest/gtest.h>

#include <climits>

#include "platform/text/text.h"

namespace {

TEST(WideString, ParsesDecimalLikeWtoi) {
  struct Case {
    const char16_t* text;
    int value;
  };
  const Case cases[] = {{u"42", 42},
                        {u"  -17x", -17},
                        {u"+8", 8},
                        {u"abc", 0},
                        {u"", 0},
                        {u"2147483647", INT_MAX},
                        {u"99999999999", INT_MAX},
                        {u"-99999999999", INT_MIN},
                        {nullptr, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(_wtoi(c.text), c.value);
  }
}

TEST(WideString, ComparesWithAndWithoutCase) {
  EXPECT_EQ(lstrcmpiW(u"Marlet", u"MARLET"), 0);
  EXPECT_EQ(lstrcmpiW(u"\u00C9t\u00E9", u"\u00E9T\u00C9"), 0);
  EXPECT_EQ(lstrcmpiW(u"\uFF21", u"\uFF41"), 0);
  // Raw codes would give the opposite sign, since 'a' (0x61) is above 'A' (0x41). With both sides
  // folded, c against D decides.
  EXPECT_LT(lstrcmpiW(u"abc", u"ABD"), 0);
  EXPECT_GT(lstrcmpW(u"b", u"a"), 0);
  EXPECT_NE(lstrcmpW(u"a", u"A"), 0);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  EXPECT_EQ(lstrlenW(u"\u3042bc"), 3);
}

TEST(WideString, BoundedCopiesTruncateAndTerminate) {
  WCHAR buf[4];
  EXPECT_EQ(lstrcpynW(buf, u"abcdef", 4), buf);
  EXPECT_EQ(std::u16string(buf), u"abc");
  EXPECT_EQ(StringCchCopyW(buf, 4, u"xy"), S_OK);
  // Two stored characters, one more and the terminator fill the four units exactly. The next
  // append finds no room and must leave the text as it is.
  EXPECT_EQ(StringCchCatW(buf, 4, u"z"), S_OK);
  EXPECT_EQ(std::u16string(buf), u"xyz");
  EXPECT_EQ(StringCchCatW(buf, 4, u"w"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"xyz");
  EXPECT_EQ(StringCchCopyW(buf, 4, u"longer"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(buf), u"lon");
}

TEST(WideString, Utf8BridgeMarksMalformedInput) {
  struct Case {
    std::string utf8;
    std::u16string utf16;
    bool malformed;
  };
  // Replacement goes byte by byte: C0 can never start a sequence and AF is a stray continuation,
  // which gives two U+FFFD. ED A0 80 would decode to the surrogate D800, so it gives three.
  const Case cases[] = {{"abc", u"abc", false},
                        {"\xE3\x81\x82", u"\u3042", false},
                        {"\xF0\x9F\x98\x80", u"\U0001F600", false},
                        {"\xC0\xAF", u"\uFFFD\uFFFD", true},
                        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", true},
                        {"a\xE3\x81", u"a\uFFFD\uFFFD", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.utf8);
    // Starts as the opposite of the expected answer, so the check fails unless the conversion
    // writes the flag, also when it must be false.
    bool bad = !c.malformed;
    EXPECT_EQ(platform::utf8_to_utf16(c.utf8, &bad), c.utf16);
    EXPECT_EQ(bad, c.malformed);
    if (!c.malformed) {
      EXPECT_EQ(platform::utf16_to_utf8(c.utf16), c.utf8);
    }
  }
  bool bad = false;
  EXPECT_EQ(platform::utf16_to_utf8(std::u16string(1, char16_t{0xDC00}), &bad), "\xEF\xBF\xBD");
  EXPECT_TRUE(bad);
}

// File names are bytes: each byte UTF-8 cannot read crosses UTF-16 as a
// lone surrogate U+DC80 .. U+DCFF and comes back as that byte, so that any
// name round-trips; valid UTF-8 converts as ever. Shown as text, such a
// byte is U+FFFD.
TEST(WideString, FileNamesOfAnyBytesRoundTrip) {
  struct Case {
    std::string name;
    std::u16string wide;
  };
  // 0xDC00 + 0xE9 is 0xDCE9. ED B2 80 would decode to U+DC80, itself a carrier, so its three bytes
  // are carried singly and the way back stays unambiguous.
  const Case cases[] = {{"lat\xE9.tif", u"lat\xDCE9.tif"},
                        {"\xC3\xA9.tif", u"\u00E9.tif"},
                        {"a\xE3\x81", u"a\xDCE3\xDC81"},
                        {"\xED\xB2\x80", u"\xDCED\xDCB2\xDC80"},
                        {"\xFF\x80/\xF0\x9F\x98\x80", u"\xDCFF\xDC80/\U0001F600"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::name_to_utf16(c.name), c.wide);
    EXPECT_EQ(platform::name_to_utf8(c.wide), c.name);
  }
  EXPECT_EQ(platform::utf16_to_utf8(u"lat\xDCE9"), "lat\xEF\xBF\xBD");
  // A lone surrogate outside the carried bytes stays malformed.
  bool bad = false;
  EXPECT_EQ(platform::name_to_utf8(std::u16string(1, char16_t{0xDC00}), &bad), "\xEF\xBF\xBD");
  EXPECT_TRUE(bad);
}

}  // namespace
