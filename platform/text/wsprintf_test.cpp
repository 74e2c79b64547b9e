/*
 * Checks the formatter through its public calls, comparing both the text and the returned count.
 * The first test covers the conversions in a full-size buffer, the second the narrow form and the
 * behaviour at the buffer's end.
 */
#include <gtest/gtest.h>

#include "platform/text/text.h"

namespace {

TEST(Wsprintf, FormatsTheTypesTheDriverUses) {
  WCHAR out[1024];
  // The formatting call is an argument of check, so it has filled out before this body reads it.
  auto check = [&](const std::u16string& expected, int n) {
    EXPECT_EQ(std::u16string(out), expected);
    EXPECT_EQ(n, static_cast<int>(expected.size()));
  };
  check(u"Custom Size3", wsprintfW(out, u"%s%d", u"Custom Size", 3));
  check(u"07/03/09", wsprintfW(out, u"%02d/%02d/%02d", 7, 3, 9));
  check(u"page 0012.tif", wsprintfW(out, u"page %04d.tif", 12));
  check(u"-5 4294967295", wsprintfW(out, u"%ld %lu", -5, 0xFFFFFFFFu));
  check(u"ff FF 0x1f", wsprintfW(out, u"%x %X %#x", 255, 255, 31));
  check(u"[   ab][ab   ]", wsprintfW(out, u"[%5s][%-5s]", u"ab", u"ab"));
  // Zeros go after the minus sign, spaces before it; both fields are five wide.
  check(u"[-0042][  -42]", wsprintfW(out, u"[%05d][%5d]", -42, -42));
  check(u"narrow x 100%", wsprintfW(out, u"%hs %c %d%%", "narrow", u'x', 100));
  check(u"(null)", wsprintfW(out, u"%s", static_cast<const WCHAR*>(nullptr)));
  check(u"abc", wsprintfW(out, u"%.3s", u"abcdef"));
  check(u"123456789012", wsprintfW(out, u"%I64d", 123456789012LL));
  check(u"\u3042\u3044", wsprintfW(out, u"%s", u"\u3042\u3044"));
  check(u"zq", wsprintfW(out, u"z%q"));
}

TEST(Wsprintf, NarrowFormAndLimits) {
  char a[1024];
  EXPECT_EQ(wsprintfA(a, "%s_M%04d.tif", "job", 7), 13);
  EXPECT_STREQ(a, "job_M0007.tif");
  WCHAR out[1100];
  std::u16string big(2000, u'x');
  // 1024 places less the terminator leave 1023 of the 2000 characters.
  EXPECT_EQ(wsprintfW(out, u"%s", big.c_str()), 1023);
  EXPECT_EQ(out[1023], 0);
  WCHAR small[6];
  EXPECT_EQ(wnsprintfW(small, 6, u"%d", 12345), 5);
  // Six digits and a terminator need seven places, so the last digit is lost.
  EXPECT_EQ(wnsprintfW(small, 6, u"%d", 123456), -1);
  EXPECT_EQ(std::u16string(small), u"12345");
  EXPECT_EQ(StringCchPrintfW(small, 6, u"%s", u"abcdefg"), STRSAFE_E_INSUFFICIENT_BUFFER);
  EXPECT_EQ(std::u16string(small), u"abcde");
  EXPECT_EQ(StringCchPrintfW(small, 6, u"%u", 7u), S_OK);
}

}  // namespace
