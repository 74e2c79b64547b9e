/*
 * Exercises the PJL line writer through the fixture's captured output: slot formatting, cleaning
 * of inserted texts, cutting to the buffer and routing to the main or second output. The table
 * tests build an empty PDEV per case, write one line and compare the return value and the bytes. A
 * randomised test then pushes mixed characters through seven code pages and checks the lines with
 * CountBarred, which reads bytes by the active ANSI page. The capture is shared between cases, so
 * it has to be cleared before the next write.
 */
#include "driver/job/PjlLine.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "driver/common/testing/PdevTestSupport.h"
#include "driver/job/testing/PjlTestOutput.h"

namespace {

using pdev_test::MakeEmptyPdev;

using PjlLineTest = pjl_test::PjlTest;

// Counts the bytes outside double-byte pairs of the ANSI page that a line
// must hold only where its format puts them.
struct Barred {
  int quotes = 0;
  int lineFeeds = 0;
  int others = 0;  // other controls and DEL
  bool splitPair = false;
};
// Steps over the byte after a lead byte, so a trail byte that looks like a barred one is not
// counted. A lead byte with nothing after it sets splitPair, the sign of a cut through a
// character. The active ANSI page decides what a lead byte is, so it must still be the page the
// line was converted in.
Barred CountBarred(const std::string& line) {
  Barred b;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const auto c = static_cast<BYTE>(line[i]);
    if (IsDBCSLeadByte(c)) {
      if (i + 1 >= line.size()) b.splitPair = true;
      ++i;
    } else if (c == '"') {
      ++b.quotes;
    } else if (c == '\n') {
      ++b.lineFeeds;
    } else if (c < 0x20 || c == 0x7F) {
      ++b.others;
    }
  }
  return b;
}

struct LineCase {
  const char* name;
  const char16_t* format;
  std::vector<PjlValue> values;
  int bytes;
  const char* expected;  // null: the line is left out
};

// The last two cases pin the terminator: ten digits and a line feed make 11 bytes, so a buffer of
// 11 refuses the line and one of 12 takes it.
TEST_F(PjlLineTest, FormatsNumbersAndCleanedTexts) {
  const LineCase cases[] = {
      {"number", u"@PJL DEFAULT COPIES = %d\n", {LONG{5}}, 64, "@PJL DEFAULT COPIES = 5\n"},
      {"negative number", u"@PJL X = %d\n", {LONG{-32768}}, 64, "@PJL X = -32768\n"},
      {"two numbers", u"A%dB%d\n", {LONG{0}, LONG{2147483647}}, 64, "A0B2147483647\n"},
      {"text", u"@PJL JOB NAME = \"%s\"\n", {u"report"}, 128, "@PJL JOB NAME = \"report\"\n"},
      {"null text is empty",
       u"N = \"%s\"\n",
       {static_cast<const WCHAR*>(nullptr)},
       64,
       "N = \"\"\n"},
      {"percent sign", u"100%% %s\n", {u"x"}, 64, "100% x\n"},
      {"line breaks, quotes and escapes stripped",
       u"N = \"%s\"\n",
       {u"a\r\nb\"c\x1b%-12345Xd\te\x7f\x85"},
       64,
       "N = \"abc%-12345Xde\"\n"},
      {"unpaired surrogates dropped", u"N = \"%s\"\n", {u"a\xd800z\xdc00q"}, 64, "N = \"azq\"\n"},
      {"double-byte text kept whole",
       u"N = \"%s\"\n",
       {u"\u8868\u80fd"},
       64,
       "N = \"\x95\x5c\x94\x5c\"\n"},
      {"ANSI text cleaned",
       u"N = \"%s\"\n",
       {PjlValue::Ansi("x\"\n\x1b\x95\x5cy")},
       64,
       "N = \"x\x95\x5cy\"\n"},
      {"a slot without its value", u"N = %s %d\n", {u"a"}, 64, nullptr},
      {"a number in a text slot", u"N = %s\n", {LONG{1}}, 64, nullptr},
      {"a text in a number slot", u"N = %d\n", {u"1"}, 64, nullptr},
      {"a value without its slot", u"N\n", {LONG{1}}, 64, nullptr},
      {"an unknown conversion", u"N = %x\n", {LONG{1}}, 64, nullptr},
      {"a lone percent sign", u"N = %", {}, 64, nullptr},
      {"no buffer", u"N\n", {}, 0, nullptr},
      {"a buffer over the largest", u"N\n", {}, kPjlMaxLineBytes + 1, nullptr},
      {"the format alone too long", u"0123456789\n", {}, 11, nullptr},
      {"the format just fits", u"0123456789\n", {}, 12, "0123456789\n"},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = MakeEmptyPdev();
    pjl_test::Clear();
    int written = 0;
    // An initializer_list cannot be built from a vector at run time, so the call is spelled out by
    // the number of values. The default branch passes two; a case with three would lose the third.
    switch (c.values.size()) {
      case 0:
        written = PjlWriteLine(&t->pdev, PjlOutput::kMain, c.bytes, c.format);
        break;
      case 1:
        written = PjlWriteLine(&t->pdev, PjlOutput::kMain, c.bytes, c.format, {c.values[0]});
        break;
      default:
        written =
            PjlWriteLine(&t->pdev, PjlOutput::kMain, c.bytes, c.format, {c.values[0], c.values[1]});
        break;
    }
    EXPECT_EQ(written, c.expected != nullptr ? 1 : 0);
    EXPECT_EQ(pjl_test::Main(&t->pdev), c.expected != nullptr ? c.expected : "");
  }
}

TEST_F(PjlLineTest, GoesToTheOutputItNames) {
  auto t = MakeEmptyPdev();
  EXPECT_EQ(PjlWriteLine(&t->pdev, PjlOutput::kSecond, 64, u"S%d\n", {LONG{2}}), 1);
  EXPECT_EQ(PjlWriteText(&t->pdev, PjlOutput::kMain, "M\n"), 1);
  EXPECT_EQ(pjl_test::Main(&t->pdev), "M\n");
  EXPECT_EQ(pjl_test::Second(&t->pdev), "S2\n");
  EXPECT_EQ(PjlWriteLine(nullptr, PjlOutput::kMain, 64, u"N\n"), 0);
  EXPECT_EQ(PjlWriteLine(&t->pdev, PjlOutput::kMain, 64, nullptr), 0);
  EXPECT_EQ(PjlWriteText(nullptr, PjlOutput::kMain, "M\n"), 0);
  EXPECT_EQ(PjlWriteText(&t->pdev, PjlOutput::kMain, nullptr), 0);
  // Only the two good writes reached the capture; the four refused calls added none.
  EXPECT_EQ(pjl_test::Writes().size(), 2u);
}

struct CutCase {
  const char* name;
  std::u16string value;
  int bytes;
  std::string expectedValue;
};

// A value too long for the buffer is cut at a character boundary so the
// line keeps its closing quote and line feed.
TEST_F(PjlLineTest, CutsTheValueToFitItsBuffer) {
  const std::u16string dbcs(60, u'\u8868');  // 2 bytes each in page 932
  // The fixed part takes 17 bytes up to the opening quote, then come the closing quote, the line
  // feed and the terminator, 20 in all. That leaves 108 bytes of value in a 128-byte buffer and 44
  // in a 64-byte one. After a leading 'a' there are 107 left, so 53 pairs fit and one byte stays
  // unused.
  const CutCase cases[] = {
      {"ascii to 128", std::u16string(200, u'a'), 128, std::string(108, 'a')},
      {"ascii to 64", std::u16string(200, u'b'), 64, std::string(44, 'b')},
      {"ascii that fits exactly", std::u16string(108, u'c'), 128, std::string(108, 'c')},
      {"double-byte, even room", dbcs, 128,
       [] {
         std::string s;
         for (int i = 0; i < 54; ++i) s += "\x95\x5c";
         return s;
       }()},
      {"double-byte, odd room: the straddling character dropped", u"a" + dbcs, 128,
       [] {
         std::string s = "a";
         for (int i = 0; i < 53; ++i) s += "\x95\x5c";
         return s;
       }()},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto t = MakeEmptyPdev();
    pjl_test::Clear();
    EXPECT_EQ(PjlWriteLine(&t->pdev, PjlOutput::kMain, c.bytes, u"@PJL JOB NAME = \"%s\"\n",
                           {c.value.c_str()}),
              1);
    const std::string line = pjl_test::Main(&t->pdev);
    EXPECT_EQ(line, "@PJL JOB NAME = \"" + c.expectedValue + "\"\n");
    EXPECT_LE(line.size() + 1, static_cast<std::size_t>(c.bytes));
    EXPECT_FALSE(CountBarred(line).splitPair);
  }
}

TEST_F(PjlLineTest, CutsTheLastTextFirst) {
  auto t = MakeEmptyPdev();
  // Of 16 bytes the terminator, the bar and the line feed take 3, leaving 13: the first text keeps
  // its 8 and the last is cut to 5.
  EXPECT_EQ(PjlWriteLine(&t->pdev, PjlOutput::kMain, 16, u"%s|%s\n", {u"abcdefgh", u"12345678"}),
            1);
  EXPECT_EQ(pjl_test::Main(&t->pdev), "abcdefgh|12345\n");
  pjl_test::Clear();
  // With 8 bytes only 5 remain, so the last text is emptied before the first is cut to 5.
  EXPECT_EQ(PjlWriteLine(&t->pdev, PjlOutput::kMain, 8, u"%s|%s\n", {u"abcdefgh", u"12345678"}), 1);
  EXPECT_EQ(pjl_test::Main(&t->pdev), "abcde|\n");
}

TEST_F(PjlLineTest, CleanTextKeepsWholeCharactersWithinItsLimits) {
  WCHAR out[8];
  EXPECT_EQ(PjlCleanText(u"ab\ncd", out, 8, 100), 4);
  EXPECT_EQ(std::u16string(out), u"abcd");
  EXPECT_EQ(PjlCleanText(u"abcdefghij", out, 8, 100), 7);  // capacity with the terminator
  EXPECT_EQ(std::u16string(out), u"abcdefg");
  // Copying stops at the first character that does not fit. The 'b' after it would still fit in 2
  // bytes but is not taken, so the copy is a prefix of the cleaned text.
  EXPECT_EQ(PjlCleanText(u"a\u8868b", out, 8, 2), 1);  // the pair would pass 2 bytes
  EXPECT_EQ(std::u16string(out), u"a");
  // The surrogate pair is kept whole as two UTF-16 units yet counts as one byte, which with the
  // 'x' makes 2.
  EXPECT_EQ(PjlCleanText(u"\U0001F600x", out, 8, 100), 2);  // no mapping: the default character
  EXPECT_EQ(std::u16string(out), u"\U0001F600x");
  EXPECT_EQ(PjlCleanText(nullptr, out, 8, 100), 0);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(PjlCleanText(u"x", nullptr, 8, 100), 0);
}

// Whatever the value and the page, a written line ends in its one line feed,
// holds its two quotes and no other control byte, and fits its buffer.
TEST_F(PjlLineTest, NoValueBreaksTheLineInAnyCodePage) {
  std::mt19937 random(20261214);
  // Besides barred characters, the pool holds ones that some pages may map to a quote or
  // backslash, such as U+201C, U+FF02 and U+00A5, and the two halves of a surrogate pair, drawn
  // separately so that whole and broken pairs both turn up.
  const char16_t pool[] = {u'a',      u'"',      u'\n',     u'\r',     u'\x1b',   u'%',
                           u'@',      u'\\',     u'\x7f',   u'\x85',   u'\u00a5', u'\u201c',
                           u'\uff02', u'\u8868', u'\u3042', u'\uff71', u'\xd83d', u'\xde00',
                           u'\x00e9', u'\u0416', u'\u4e2d', u'\uac00', u'\x00a0', u'\u2028'};
  for (const UINT page : {932u, 936u, 949u, 950u, 1252u, 1251u, 65001u}) {
    SCOPED_TRACE(page);
    platform::set_ansi_code_page(page);
    auto t = MakeEmptyPdev();
    int written = 0;
    for (int round = 0; round < 300; ++round) {
      std::u16string value;
      const int length = static_cast<int>(random() % 90);
      for (int i = 0; i < length; ++i) value += pool[random() % std::size(pool)];
      const int bytes = round % 2 == 0 ? 64 : 128;
      pjl_test::Clear();
      if (PjlWriteLine(&t->pdev, PjlOutput::kMain, bytes, u"@PJL JOB NAME = \"%s\"\n",
                       {value.c_str()}) == 0) {
        continue;
      }
      ++written;
      const std::string line = pjl_test::Main(&t->pdev);
      const Barred b = CountBarred(line);
      EXPECT_EQ(b.quotes, 2);
      EXPECT_EQ(b.lineFeeds, 1);
      EXPECT_EQ(b.others, 0);
      EXPECT_FALSE(b.splitPair);
      EXPECT_EQ(line.back(), '\n');
      EXPECT_EQ(line.find('\x1b'), std::string::npos);
      EXPECT_LE(line.size() + 1, static_cast<std::size_t>(bytes));
    }
    EXPECT_EQ(written, 300);  // a value is cut or cleaned, never refused
  }
}

}  // namespace
