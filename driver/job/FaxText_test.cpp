/*
 * Checks how a fax cover page becomes placed lines of text, at three levels: the whole page, the
 * cutting of one text, and the placing of one layout row. The page cases share one table: each
 * starts from fresh default inputs, changes a few fields, builds the lines and looks some of them
 * up by text or by position. The other tests mostly call the cutter and the placer directly with
 * small inputs. Cuts and widths follow the OEM code page, which is not a parameter, so the tests
 * that measure text first set it to 932, where a kana takes two bytes and an ASCII letter one.
 */
#include "driver/job/FaxText.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "driver/job/testing/FaxTestPrinter.h"
#include "driver/settings/base/PsMem.h"
#include "platform/text/code_page.h"
#include "platform/text/wide_string.h"

namespace {

// Writes no terminator and checks no size: the field has to be zero already and longer than the
// text.
void PutText(BYTE* at, const std::u16string& text) {
  std::memcpy(at, text.data(), text.size() * sizeof(char16_t));
}

// The inputs of one cover page.
struct Cover {
  FaxDestinationRecord destination{};
  FaxJobRecord job{};
  FaxDialPrefixes prefixes{};

  // The default page. job stays all zero, so prefixSwitch is 0 and the number shows as a bare
  // 0123, although the line type is 1 and that type's prefix is filled in.
  Cover() {
    kind(2);
    number(u"0123");
    lineType(1);
    PutText(destination.entry + kFaxEntryName, u"Ann Smith");
    PutText(destination.entry + kFaxEntryCompany, u"Works Ltd");
    Set(prefixes.lineType2, u"0");
    Set(prefixes.lineType1, u"9,");
  }
  // The entry is raw bytes, so the WORD goes in by memcpy; a cast pointer would need an aligned
  // offset.
  void kind(WORD k) { std::memcpy(destination.entry + kFaxEntryKind, &k, 2); }
  void lineType(WORD t) { std::memcpy(destination.entry + kFaxEntryLineType, &t, 2); }
  void number(const std::u16string& n) {
    // Clears the field up to the line type behind it, which stays as it was. The zeros end the new
    // text and remove the old one: without them, 55 written over the default 0123 would read 5523.
    std::memset(destination.entry + kFaxEntryNumber, 0, kFaxEntryLineType - kFaxEntryNumber);
    PutText(destination.entry + kFaxEntryNumber, n);
  }
  template <std::size_t N>
  static void Set(WCHAR (&field)[N], const std::u16string& text) {
    // One character is kept for the terminator: with N = 4, a text of 3 goes in whole and a text
    // of 4 is cut to 3.
    const std::size_t n = text.size() < N ? text.size() : N - 1;
    std::memcpy(field, text.data(), n * sizeof(WCHAR));
    field[n] = 0;
  }

  std::vector<FaxTextLine> Lines() const {
    FaxTextLine* lines = nullptr;
    DWORD count = 0;
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(FaxBuildTextLines(&destination, &job, &prefixes, &lines, &count), 1);
    // The lines are copied out before the tracked buffer is freed, so the checks can keep pointers
    // into the returned vector.
    std::vector<FaxTextLine> out(lines, lines + count);
    PsMemFree(lines, "test", __LINE__);
    return out;
  }
};

// Matches the whole text and returns the first such line. The pointer is valid only as long as the
// vector is.
const FaxTextLine* Find(const std::vector<FaxTextLine>& lines, const std::u16string& text) {
  for (const FaxTextLine& l : lines)
    if (text == l.text) return &l;
  return nullptr;
}

// Both y limits are included, and the texts come in buffer order. Empty lines are returned too,
// which the message cases rely on.
std::vector<std::u16string> TextsAt(const std::vector<FaxTextLine>& lines, WORD x, WORD yFirst,
                                    WORD yLast) {
  std::vector<std::u16string> out;
  for (const FaxTextLine& l : lines)
    if (l.x == x && l.y >= yFirst && l.y <= yLast) out.push_back(l.text);
  return out;
}

class FaxTextLinesTest : public testing::Test {
 protected:
  void SetUp() override {
    platform::set_oem_code_page(932);
    platform::set_ansi_code_page(932);
  }
  // A member, so it is constructed before SetUp and lives until the test body has ended.
  fax_test::Labels labels_;
};

// The cases of the cover page's text, one table.
TEST_F(FaxTextLinesTest, TheCoverPageCases) {
  struct Case {
    const char* name;
    std::function<void(Cover&)> setUp;
    // An ASSERT that fails inside a check leaves only that lambda, so the remaining cases still
    // run.
    std::function<void(const std::vector<FaxTextLine>&)> check;
  };
  // The number as placed, prefix included: 2 bytes of "9," and 49 digits make 51.
  const std::u16string digits51 = u"9," + std::u16string(49, u'5');
  const Case cases[] = {
      {"a destination with a fax number has its label and line", [](Cover&) {},
       [](const std::vector<FaxTextLine>& lines) {
         const FaxTextLine* label = Find(lines, u"Fax:");
         ASSERT_NE(label, nullptr);
         EXPECT_EQ(label->y, 870);
         const FaxTextLine* number = Find(lines, u"0123");
         ASSERT_NE(number, nullptr);
         EXPECT_EQ(number->x, 680);
         EXPECT_EQ(number->y, 864);
         EXPECT_EQ(number->size, 120);
       }},
      {"destination kind 1 has no fax-number label or line", [](Cover& c) { c.kind(1); },
       [](const std::vector<FaxTextLine>& lines) {
         // Looks at the label's place, not its text, so a label with other wording there would
         // fail as well.
         EXPECT_TRUE(TextsAt(lines, 350, 870, 870).empty());
         EXPECT_EQ(Find(lines, u"0123"), nullptr);
         EXPECT_NE(Find(lines, u"Ann Smith"), nullptr);
       }},
      {"without the common text the marks and the company show",
       [](Cover& c) {
         c.job.mark1807 = 1;
         c.job.mark1808 = 2;
       },
       [](const std::vector<FaxTextLine>& lines) {
         const FaxTextLine* urgent = Find(lines, u"Urgent");
         ASSERT_NE(urgent, nullptr);
         EXPECT_EQ(urgent->x, 1708);
         EXPECT_EQ(urgent->y, 676);
         const FaxTextLine* review = Find(lines, u"For review");
         ASSERT_NE(review, nullptr);
         // An em of 9 pt is 31.75 tenths of a millimetre, so ten half ems are 158.75, cut to 158.
         EXPECT_EQ(review->x, 1750 - 158);  // the right edge less 10 half ems of 9 pt
         EXPECT_NE(Find(lines, u"Works Ltd"), nullptr);
       }},
      {"the common text replaces the destination and drops kinds 3, 4, 5, 7 and 8",
       [](Cover& c) {
         c.job.commonText = 1;
         Cover::Set(c.job.commonName, u"All branches");
         // Both marks are set, since a missing "Urgent" would prove nothing about the common text
         // if no mark asked for it.
         c.job.mark1807 = 1;
         c.job.mark1808 = 1;
       },
       [](const std::vector<FaxTextLine>& lines) {
         const FaxTextLine* common = Find(lines, u"All branches");
         ASSERT_NE(common, nullptr);
         EXPECT_EQ(common->y, 669);
         EXPECT_EQ(common->size, 145);
         EXPECT_NE(Find(lines, u"To:"), nullptr);
         for (const char16_t* gone :
              {u"Ann Smith", u"Urgent", u"Works Ltd", u"Confidential", u"0123"})
           EXPECT_EQ(Find(lines, gone), nullptr) << platform::utf16_to_utf8(gone);
         EXPECT_TRUE(TextsAt(lines, 350, 870, 870).empty());
       }},
      {"a number of 51 OEM bytes keeps its size",
       [&](Cover& c) {
         // Only the 49 digits go into the record; the switch and line type 1 add the two bytes of
         // the prefix.
         c.number(digits51.substr(2));
         c.job.prefixSwitch = 1;
       },
       [&](const std::vector<FaxTextLine>& lines) {
         const FaxTextLine* number = Find(lines, digits51);
         ASSERT_NE(number, nullptr);
         // The byte count decides: at 51 the size stays 120, although a fit to 107 mm would
         // already give 118.
         EXPECT_EQ(number->size, 120);
       }},
      {"a number of 52 OEM bytes is set to fit 107 mm",
       [&](Cover& c) {
         c.number(digits51.substr(2) + u"5");
         c.job.prefixSwitch = 1;
       },
       [&](const std::vector<FaxTextLine>& lines) {
         const FaxTextLine* number = Find(lines, digits51 + u"5");
         ASSERT_NE(number, nullptr);
         // At half an em a byte, 52 bytes fill 1070 tenths of a millimetre with an em of 2 * 1070
         // / 52 = 41.15 tenths. That is 11.66 pt, cut to 116.
         EXPECT_EQ(number->size, 116);
       }},
      {"the prefix of line type 2",
       [](Cover& c) {
         c.lineType(2);
         c.job.prefixSwitch = 1;
       },
       [](const std::vector<FaxTextLine>& lines) { EXPECT_NE(Find(lines, u"00123"), nullptr); }},
      {"the prefix of line type 1",
       [](Cover& c) {
         c.lineType(1);
         c.job.prefixSwitch = 1;
       },
       [](const std::vector<FaxTextLine>& lines) { EXPECT_NE(Find(lines, u"9,0123"), nullptr); }},
      {"no prefix for another line type",
       [](Cover& c) {
         // Neither prefix belongs to type 3, so the number stays bare even with the switch on.
         c.lineType(3);
         c.job.prefixSwitch = 1;
       },
       [](const std::vector<FaxTextLine>& lines) { EXPECT_NE(Find(lines, u"0123"), nullptr); }},
      {"no prefix with the switch off",
       [](Cover& c) {
         // 2 counts as off, just like the 0 of the default page.
         c.lineType(2);
         c.job.prefixSwitch = 2;
       },
       [](const std::vector<FaxTextLine>& lines) { EXPECT_NE(Find(lines, u"0123"), nullptr); }},
      {"a message of 17 lines keeps 16",
       [](Cover& c) {
         std::u16string m;
         // The 17 lines come to 76 characters, far below the 256 bytes that are read, so it is the
         // row's line limit that drops L17.
         for (int i = 1; i <= 17; ++i)
           m += u"L" + platform::utf8_to_utf16(std::to_string(i)) + u"\r\n";
         Cover::Set(c.destination.headerText2, m);
       },
       [](const std::vector<FaxTextLine>& lines) {
         // Lines lie 49 apart, so the sixteenth is at 1744 + 15 * 49 = 2479.
         const auto message = TextsAt(lines, 680, 1744, 1744 + 15 * 49);
         ASSERT_EQ(message.size(), 16u);
         EXPECT_EQ(message.front(), u"L1");
         EXPECT_EQ(message.back(), u"L16");
         EXPECT_EQ(Find(lines, u"L17"), nullptr);
         EXPECT_EQ(Find(lines, u"L16")->y, 1744 + 15 * 49);
       }},
      {"CR LF breaks a line, a lone CR or LF does not",
       [](Cover& c) { Cover::Set(c.destination.headerText2, u"ab\rcd\nef\r\n\r\ngh"); },
       [](const std::vector<FaxTextLine>& lines) {
         // The lone CR and LF stay in the text as characters, and the empty line still takes a
         // place between its neighbours.
         EXPECT_EQ(TextsAt(lines, 680, 1744, 1744 + 15 * 49),
                   (std::vector<std::u16string>{u"ab\rcd\nef", u"", u"gh"}));
       }},
      {"the page head is right-aligned by half an em a byte",
       [](Cover& c) { Cover::Set(c.job.pageCount, u"12"); },
       [](const std::vector<FaxTextLine>& lines) {
         const FaxTextLine* count = Find(lines, u"12");
         ASSERT_NE(count, nullptr);
         // Two bytes at 10 pt are one em, 35.28 tenths of a millimetre, cut to 35.
         EXPECT_EQ(count->x, 1397 - 35);
         EXPECT_EQ(count->y, 518);
         const FaxTextLine* label = Find(lines, u"pages");
         ASSERT_NE(label, nullptr);
         // Five half ems of 10 pt are 88.2, cut to 88.
         EXPECT_EQ(label->x, 1750 - 88);
       }},
      {"variant 1 has its own labels and no marks",
       [](Cover& c) {
         // The field holds 7 and the variant 1 labels still appear, so the choice does not hang on
         // the value being exactly 1.
         c.job.layoutVariant = 7;
         c.job.mark1807 = 1;
         c.job.mark1808 = 1;
         Cover::Set(c.job.pageCount, u"12");
       },
       [](const std::vector<FaxTextLine>& lines) {
         EXPECT_NE(Find(lines, u"pages with this cover"), nullptr);
         EXPECT_NE(Find(lines, u"Fax number"), nullptr);
         EXPECT_EQ(Find(lines, u"To:"), nullptr);
         EXPECT_EQ(Find(lines, u"Urgent"), nullptr);
         EXPECT_EQ(Find(lines, u"Confidential"), nullptr);
         EXPECT_EQ(Find(lines, u"12")->x, 1715 - 35);
       }},
      {"the sender's texts, the address on up to five lines",
       [](Cover& c) {
         Cover::Set(c.job.senderName, u"Head office");
         Cover::Set(c.job.senderAddress, std::u16string(230, u'a'));
         Cover::Set(c.job.senderPhone, u"555 0100");
         Cover::Set(c.job.senderFax, u"555 0199");
       },
       [](const std::vector<FaxTextLine>& lines) {
         EXPECT_EQ(Find(lines, u"Head office")->y, 1010);
         // Five full lines of 40 take 200 of the address's characters; what is left over is
         // dropped and not placed on a sixth line.
         EXPECT_EQ(TextsAt(lines, 680, 1101, 1101 + 4 * 40),
                   std::vector<std::u16string>(5, std::u16string(40, u'a')));
         EXPECT_EQ(Find(lines, u"555 0100")->y, 1323);
         EXPECT_EQ(Find(lines, u"555 0199")->y, 1406);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new page for each case, so no field set by one case reaches the next.
    Cover cover;
    c.setUp(cover);
    const auto lines = cover.Lines();
    EXPECT_LE(lines.size(), kFaxLineBufferLines);
    c.check(lines);
  }
}

TEST(FaxBuildTextLines, WithoutLabelsOrTextsThereAreNoLines) {
  // Takes the labels away; kind 1 and the cleared entry below then leave no text to place. The
  // dial prefixes are still filled in and make no line by themselves.
  LibResetModule();
  Cover cover;
  cover.kind(1);
  std::memset(cover.destination.entry + kFaxEntryName, 0, kFaxRecordSize - kFaxEntryName);
  // Lines() also expects the result 1, so a page without lines counts as a success with count 0.
  EXPECT_TRUE(cover.Lines().empty());
  FaxTextLine* lines = nullptr;
  DWORD count = 0;
  EXPECT_EQ(FaxBuildTextLines(nullptr, &cover.job, &cover.prefixes, &lines, &count), 0);
  EXPECT_EQ(FaxBuildTextLines(&cover.destination, &cover.job, &cover.prefixes, nullptr, &count), 0);
}

TEST(FaxSplitText, CutsAtCrLfAndBeforeTheCharacterThatOverflows) {
  platform::set_oem_code_page(932);
  struct Case {
    std::u16string text;
    WORD bytes;
    WORD lines;
    std::vector<std::u16string> expected;
  };
  // CR LF ends a line and does not open a new one: "a\r\n" gives one line and "\r\n" one empty
  // line. A line that is exactly full when its CR LF comes, as "abc" at 3 bytes, leaves no empty
  // line behind it. A character is never split: with 2 bytes a line, "a" and a kana need 3, so the
  // kana moves down.
  const Case cases[] = {
      {u"abcdef", 4, 5, {u"abcd", u"ef"}},
      {u"abcd", 4, 5, {u"abcd"}},
      {u"\u3042\u3044\u3046", 5, 5, {u"\u3042\u3044", u"\u3046"}},  // two bytes each
      {u"a\u3042", 2, 5, {u"a", u"\u3042"}},
      {u"a\r\n\r\nb", 40, 5, {u"a", u"", u"b"}},
      {u"a\r\n", 40, 5, {u"a"}},
      {u"\r\n", 40, 5, {u""}},
      {u"a\rb\nc", 40, 5, {u"a\rb\nc"}},
      {u"a\r\nb\r\nc", 40, 2, {u"a", u"b"}},
      {u"abc\r\nd", 3, 5, {u"abc", u"d"}},
      {u"", 40, 5, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.text));
    // Room for 8 lines, more than the largest line limit in the table, so the limit under test is
    // the one that acts.
    FaxSplitLine out[8];
    const DWORD n = FaxSplitText(c.text.c_str(), c.bytes, c.lines, out, 8);
    std::vector<std::u16string> got;
    for (DWORD i = 0; i < n; ++i) got.push_back(out[i].text);
    EXPECT_EQ(got, c.expected);
  }
}

TEST(FaxSplitText, StaysWithinItsBytesLinesAndCharacters) {
  platform::set_oem_code_page(932);
  FaxSplitLine out[40];
  // Only the first 256 OEM bytes are cut into lines, whole characters.
  const std::u16string wide(600, u'x');
  DWORD n = FaxSplitText(wide.c_str(), 100, 16, out, 40);
  ASSERT_EQ(n, 3u);
  // 256 bytes at 100 a line are 100 + 100 + 56.
  EXPECT_EQ(out[2].oemBytes, 56);
  const std::u16string kana(600, u'\u3042');
  n = FaxSplitText(kana.c_str(), 40, 16, out, 40);
  // 256 bytes are 128 kana: six lines of 20 kana take 240 bytes, and the seventh gets the other
  // 16, which is 8 kana.
  ASSERT_EQ(n, 7u);
  int bytes = 0;
  for (DWORD i = 0; i < n; ++i) bytes += out[i].oemBytes;
  EXPECT_EQ(bytes, 256);
  EXPECT_EQ(std::u16string(out[6].text), std::u16string(8, u'\u3042'));
  // A line of more than 128 characters is cut to them.
  n = FaxSplitText(wide.c_str(), 200, 16, out, 40);
  // The line lengths in bytes are 200 and 56. The 72 characters cut from the first line are lost;
  // if they moved down, there would be more lines.
  ASSERT_EQ(n, 2u);
  EXPECT_EQ(std::u16string(out[0].text), std::u16string(kFaxLineChars, u'x'));
  // Never more lines than the room given.
  n = FaxSplitText(u"a\r\nb\r\nc\r\nd", 40, 16, out, 2);
  EXPECT_EQ(n, 2u);
  EXPECT_EQ(FaxSplitText(nullptr, 40, 16, out, 40), 0u);
}

TEST(FaxPlaceTextItem, AnchorsAndTheFortyLinesOfTheBuffer) {
  platform::set_oem_code_page(932);
  std::vector<FaxTextLine> lines(kFaxLineBufferLines);
  // The calls share this count: each one appends behind the lines already there and moves it on.
  DWORD count = 0;
  // In this row the font is 2, the size 100, x 300, y 500 and the line pitch 50, as the checks
  // below read them back.
  const FaxLayoutRow baseline{4, 0, 2, 0, kFaxAnchorBaseline, 100, 300, 500, 40, 3, 50};
  ASSERT_EQ(FaxPlaceTextItem(&baseline, 3, u"one\r\ntwo", lines.data(), &count), 1);
  ASSERT_EQ(count, 2u);
  // 0.86 of an em of 35.28 is 30.3, cut to 30; the row's y is the baseline, and the line's y lies
  // above it.
  EXPECT_EQ(lines[0].y, 500 - 30);  // 0.86 em of 10 pt
  EXPECT_EQ(lines[1].y, 550 - 30);
  EXPECT_EQ(lines[1].x, 300);
  EXPECT_EQ(lines[1].font, 2);
  EXPECT_EQ(lines[1].size, 100);
  // A right edge nearer than the text's width stops at 0.
  const FaxLayoutRow right{1, 0, 1, kFaxAlignRight, 0, 100, 10, 500, 0, 1, 0};
  ASSERT_EQ(FaxPlaceTextItem(&right, 1, u"wide", lines.data(), &count), 1);
  // Four bytes at 10 pt are about 70 wide and the edge is at 10. x is an unsigned WORD, so a
  // difference below 0 would wrap to a huge position.
  EXPECT_EQ(lines[2].x, 0);
  // The buffer takes 40 lines and no more.
  const FaxLayoutRow message{10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49};
  // One place is left, so of three lines only "a" goes in. The call still returns 1: dropped lines
  // are not reported.
  count = kFaxLineBufferLines - 1;
  ASSERT_EQ(FaxPlaceTextItem(&message, 4, u"a\r\nb\r\nc", lines.data(), &count), 1);
  EXPECT_EQ(count, kFaxLineBufferLines);
  EXPECT_EQ(std::u16string(lines.back().text), u"a");
  // A full buffer is no error either; the count simply stays at 40.
  ASSERT_EQ(FaxPlaceTextItem(&message, 4, u"d", lines.data(), &count), 1);
  EXPECT_EQ(count, kFaxLineBufferLines);
  EXPECT_EQ(FaxPlaceTextItem(nullptr, 4, u"d", lines.data(), &count), 0);
}

}  // namespace
