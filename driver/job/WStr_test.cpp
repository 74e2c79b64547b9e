/*
 * Checks the wide-string helpers at the edges of their output buffers: cutting, termination, zero
 * fill and input that does not fit.
 */
#include "driver/job/WStr.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text/code_page.h"

namespace {

TEST(WStrCopyN, CopiesTerminatesAndZeroFillsTheRest) {
  struct Case {
    const WCHAR* in;
    int count;
    std::u16string expected;  // all count characters, then the guard
  };
  // The explicit lengths keep the embedded zeros, which would otherwise end the expected string
  // early.
  const Case cases[] = {
      {u"abc", 6, std::u16string(u"abc\0\0\0", 6)},
      {u"abcdef", 4, std::u16string(u"abc\0", 4)},
      {u"abc", 4, std::u16string(u"abc\0", 4)},
      {u"abc", 1, std::u16string(1, u'\0')},  // only the terminator
      {nullptr, 3, std::u16string(3, u'\0')},
      {u"abc", 0, std::u16string()},  // nothing written
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // Characters past `count` must keep their #. For "abc" with count 6, six are written and two
    // stay.
    std::u16string out(8, u'#');
    WStrCopyN(out.data(), c.in, c.count);
    EXPECT_EQ(out.substr(0, c.expected.size()), c.expected);
    EXPECT_EQ(out.substr(c.expected.size()), std::u16string(8 - c.expected.size(), u'#'));
  }
}

TEST(WStrAnsi, ConvertsFromTheAnsiCodePage) {
  // "日本" in code page 932 is four bytes.
  const char sjis[] = "\x93\xfa\x96\x7b!";
  WCHAR out[8] = {};
  int count = -1;
  // Four bytes make two characters and "!" a third: 3 characters of 2 bytes are 6.
  EXPECT_EQ(WStrConvertAnsi(out, sizeof out, &count, sjis, 5), 6);
  EXPECT_EQ(count, 6);
  EXPECT_EQ(std::u16string(out, 3), u"\u65e5\u672c!");
  // Output room for two characters only: the conversion fails whole.
  EXPECT_EQ(WStrConvertAnsi(out, 4, &count, sjis, 5), 0);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(WStrConvertAnsi(nullptr, 8, &count, sjis, 5), 0);

  struct Case {
    int count;
    std::u16string expected;
  };
  // Count 0 becomes the byte length plus one, 5 + 1 = 6, enough for three characters and the
  // terminator; count 3 leaves room for two.
  for (const Case& c : {Case{8, u"\u65e5\u672c!"}, Case{3, u"\u65e5\u672c"}, Case{1, u""},
                        Case{0, u"\u65e5\u672c!"}}) {
    SCOPED_TRACE(c.count);
    WCHAR text[8];
    std::fill(std::begin(text), std::end(text), u'#');
    EXPECT_EQ(WStrFromAnsi(text, sjis, c.count), text);
    EXPECT_EQ(std::u16string(text), c.expected);
  }
}

}  // namespace
