#include "driver/ui/UiComText.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "driver/settings/base/PsMem.h"
#include "platform/system/system.h"
#include "platform/text/code_page.h"

namespace {

// Every test runs in code page 932 unless it says otherwise.
class UiComTextTest : public testing::Test {
 protected:
  void SetUp() override { platform::set_ansi_code_page(932); }
  void TearDown() override { platform::set_ansi_code_page(932); }
};

TEST_F(UiComTextTest, ToAnsiRefusesCharactersWithoutMapping) {
  struct Case {
    const char16_t* text;
    bool ok;
    std::string ansi;
  };
  const Case cases[] = {
      {u"abc", true, "abc"},         {u"", true, ""},
      {u"\u3042", true, "\x82\xA0"},  // hiragana a, two bytes
      {u"\uFF71", true, "\xB1"},      // half-width katakana, one byte
      {u"caf\u00E9", false, ""},      // no e acute in 932
      {u"\u20AC", false, ""},         // euro sign
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
    char* ansi = reinterpret_cast<char*>(1);
    int length = -1;
    EXPECT_EQ(UiComToAnsi(c.text, &ansi, &length), c.ok ? TRUE : FALSE);
    if (!c.ok) {
      EXPECT_EQ(ansi, nullptr);
      continue;
    }
    ASSERT_NE(ansi, nullptr);
    EXPECT_EQ(std::string(ansi), c.ansi);
    EXPECT_EQ(length, static_cast<int>(c.ansi.size()));
    WCHAR* back = nullptr;
    int chars = 0;
    ASSERT_TRUE(UiComFromAnsi(ansi, &back, &chars));
    EXPECT_EQ(std::u16string(back), c.text);
    EXPECT_EQ(chars, static_cast<int>(std::u16string(c.text).size()) + 1);
    PSMEM_FREE(back);
    PSMEM_FREE(ansi);
  }
  char* ansi = nullptr;
  EXPECT_FALSE(UiComToAnsi(nullptr, &ansi, nullptr));
  // The e acute maps in the Western page.
  platform::set_ansi_code_page(1252);
  ASSERT_TRUE(UiComToAnsi(u"caf\u00E9", &ansi, nullptr));
  EXPECT_EQ(std::string(ansi), "caf\xE9");
  PSMEM_FREE(ansi);
}

TEST_F(UiComTextTest, AnsiLengthCountsTheFirst33Characters) {
  EXPECT_EQ(UiComAnsiLength(u"abc"), 3);
  EXPECT_EQ(UiComAnsiLength(u"\u3042\u3044"), 4);
  EXPECT_EQ(UiComAnsiLength(std::u16string(40, u'x').c_str()), 33);
  EXPECT_EQ(UiComAnsiLength(std::u16string(40, u'\u3042').c_str()), 66);
  EXPECT_EQ(UiComAnsiLength(nullptr), 0);
}

TEST_F(UiComTextTest, RemoveCharsStepsOverDoubleByteCharacters) {
  struct Case {
    const char16_t* text;
    const char16_t* remove;
    const char16_t* result;
  };
  const Case cases[] = {
      {u"a-b-c", u"-", u"abc"},
      {u"a,b;c", u",;", u"abc"},
      // U+30BD is 0x83 0x5C in 932: its trail byte is a backslash, kept.
      {u"\u30BD\\x", u"\\", u"\u30BDx"},
      {u"\u30BD\u30BD", u"\\", u"\u30BD\u30BD"},
      {u"", u"x", u""},
      {u"xxx", u"x", u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
    std::u16string text = c.text;
    text.push_back(0);
    ASSERT_TRUE(UiComRemoveChars(text.data(), c.remove));
    EXPECT_EQ(std::u16string(text.c_str()), c.result);
  }
  EXPECT_FALSE(UiComRemoveChars(nullptr, u"x"));
}

struct CheckCase {
  const char16_t* text;
  DWORD flags;
  int maxDecimals;
  bool ok;
};

constexpr UiComByteRange kDigits[] = {{'0', '9'}, {0, 0}};
constexpr UiComByteRange kPrintable[] = {{0x20, 0x7E}, {0, 0}};
constexpr UiComPairRange kJisRows[] = {{0x8140, 0x84BE}, {0x889F, 0x9FFC}, {0, 0}};
constexpr BYTE kNoQuote[] = {'"', 0};
constexpr WORD kNoFullStop[] = {0x8142, 0};

TEST_F(UiComTextTest, CheckNumericTexts) {
  const CheckCase cases[] = {
      {u"1.25", 0x40, 1, false},  // too many decimals
      {u"1.2", 0x40, 1, true},    {u"12", 0x40, 1, true},
      {u"1.2.3", 0x40, 2, false}, {u"1.25", 0x240, 1, true},  // 0x200 lifts the decimal limit
      {u"1.2", 0, 1, false},                                  // no point without 0x40
      {u"", 0, 0, false},         {u"", 0x200, 0, true},
      {u"-12", 0x11, 0, true},   // sign passed over
      {u"-12", 0x21, 0, false},  // sign refused
      {u"-12", 0x1, 0, false},   // sign checked as a character
      {u"+1.5", 0x51, 1, true},   {u"1a", 0, 0, false},
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << testing::PrintToString(std::u16string(c.text)) << " " << c.flags);
    EXPECT_EQ(UiComCheckText(c.text, kDigits, nullptr, nullptr, nullptr, c.flags, c.maxDecimals),
              c.ok ? TRUE : FALSE);
  }
}

TEST_F(UiComTextTest, CheckNameTexts) {
  const CheckCase cases[] = {
      {u"Report 1", 0, 0, true},     {u"say \"hi\"", 0, 0, false},  // forbidden byte
      {u"\u3042\u3044", 0, 0, true},                                // JIS row 4 (0x82A0)
      {u"\u3002", 0, 0, false},       // ideographic full stop 0x8142: forbidden pair
      {u"\u2170", 0, 0, false},       // small roman one 0xFA40: outside the ranges
      {u"   ", 0x100, 0, false},      // blanks only
      {u"\u3000 ", 0x100, 0, false},  // the full-width space is blank too
      {u"\u3000a", 0x100, 0, true},  {u"\u00E9", 0, 0, false},  // no mapping
      {u"tab\tx", 0, 0, false},                                 // outside the single-byte range
  };
  for (const CheckCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::u16string(c.text)));
    EXPECT_EQ(
        UiComCheckText(c.text, kPrintable, kNoQuote, kJisRows, kNoFullStop, c.flags, c.maxDecimals),
        c.ok ? TRUE : FALSE);
  }
}

// The double-byte test follows the code page: in 1252 the byte 0x82 is a
// single character, checked against the single-byte ranges.
TEST_F(UiComTextTest, DoubleByteTestFollowsTheCodePage) {
  constexpr UiComByteRange kHigh[] = {{0x80, 0xFF}, {0, 0}};
  const char16_t* text = u"\u201A";  // 0x82 in 1252
  platform::set_ansi_code_page(1252);
  EXPECT_TRUE(UiComCheckText(text, kHigh, nullptr, kJisRows, nullptr, 0, 0));
  EXPECT_FALSE(UiComCheckText(text, kDigits, nullptr, kJisRows, nullptr, 0, 0));
}

TEST_F(UiComTextTest, ValidFolder) {
  platform::ScopedTestRoot root;
  const std::string folder = root.path() + "/folder";
  std::filesystem::create_directories(folder);
  const std::string file = root.path() + "/file.txt";
  FILE* f = std::fopen(file.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  const std::u16string folderPath(folder.begin(), folder.end());
  const std::u16string filePath(file.begin(), file.end());
  EXPECT_TRUE(UiComIsValidFolder(folderPath.c_str()));
  EXPECT_FALSE(UiComIsValidFolder(filePath.c_str()));
  EXPECT_FALSE(UiComIsValidFolder((folderPath + u"/missing").c_str()));
  EXPECT_FALSE(UiComIsValidFolder(u""));
  EXPECT_FALSE(UiComIsValidFolder(nullptr));
}

}  // namespace
