/*
 * Checks how Info values become code page 932 text and where that text ends. The helpers build
 * values as the core delivers them: utf16be and utf16le put the byte order mark in front, and the
 * local text_of adds the closing zero bytes before it calls the function under test. Running the
 * same text through both byte orders shows that only the mark decides how the bytes are paired.
 */
#include "raster/mrc/RstPDFDocumentInfo.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace {

// The core's form of a value: the bytes and three zero bytes after them.
std::string text_of(const std::string& bytes) {
  // Three zeros, because UTF-16 is read two bytes at a time: after an odd number of bytes the
  // first zero completes the last unit, and two more are needed for the zero unit that stops the
  // scan.
  const std::string value = bytes + std::string(3, '\0');
  return RstPDFDocumentInfo::text_of(value.c_str());
}

std::string utf16be(const std::u16string& s) {
  std::string out = "\xFE\xFF";
  for (char16_t u : s) out += {static_cast<char>(u >> 8), static_cast<char>(u & 0xFF)};
  return out;
}

std::string utf16le(const std::u16string& s) {
  std::string out = "\xFF\xFE";
  for (char16_t u : s) out += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return out;
}

TEST(RstPDFDocumentInfo, StartsAsAnEmptyDocumentOfVersion13) {
  const RstPDFDocumentInfo info;
  EXPECT_EQ(info.version, 130);
  EXPECT_EQ(info.page_count, 0);
  EXPECT_TRUE(info.title.empty() && info.author.empty() && info.mod_date.empty());
}

TEST(RstPDFDocumentInfo, UTF16TextBecomesCodePage932InEitherByteOrder) {
  struct Case {
    const char* name;
    std::u16string text;
    std::string want;
  };
  // A pair of surrogates must give one question mark, not two. The text with an embedded zero is
  // built with an explicit length of 5, as the literal alone would end at the zero.
  const Case cases[] = {
      {"ASCII", u"Scan 1", "Scan 1"},
      {"kana and kanji", u"A\u3042\u6F22", "A\x82\xA0\x8A\xBF"},
      // Code page 932 has the full-width tilde where Shift_JIS has the wave dash.
      {"full-width tilde", u"\uFF5E", "\x81\x60"},
      {"half-width katakana", u"\uFF71", "\xB1"},
      {"a character the page lacks", u"a\u0101b", "a?b"},
      {"a surrogate pair is one character", u"x\U0001F600y", "x?y"},
      {"an unpaired surrogate", u"x\xD800y", "x?y"},
      {"text ends at the first zero unit", std::u16string(u"ab\0cd", 5), "ab"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(text_of(utf16be(c.text)), c.want);
    EXPECT_EQ(text_of(utf16le(c.text)), c.want);
  }
}

TEST(RstPDFDocumentInfo, OtherTextIsCopiedByteForByte) {
  EXPECT_EQ(RstPDFDocumentInfo::text_of(nullptr), "");
  EXPECT_EQ(text_of(""), "");
  EXPECT_EQ(text_of("D:20240102030405Z"), "D:20240102030405Z");
  EXPECT_EQ(text_of("\x82\xA0 plain"), "\x82\xA0 plain");
  // One byte of a mark is not enough: the second byte here is a space, so the value is copied
  // unchanged.
  EXPECT_EQ(text_of("\xFE only"), "\xFE only");
}

TEST(RstPDFDocumentInfo, LongTextIsCutToTheBufferOnAWholeCharacter) {
  EXPECT_EQ(text_of(std::string(2000, 'x')), std::string(1023, 'x'));
  EXPECT_EQ(text_of(utf16be(std::u16string(2000, u'x'))), std::string(1023, 'x'));
  // Two bytes a character: 511 of them fill 1,022 bytes, the 512th would not fit.
  std::string kana;
  for (int i = 0; i < 511; ++i) kana += "\x82\xA0";
  EXPECT_EQ(text_of(utf16le(std::u16string(600, u'\u3042'))), kana);
  // The single-byte A shifts the pairs so that 1 + 1,022 bytes fill the limit of 1,023 exactly.
  EXPECT_EQ(text_of(utf16le(u"A" + std::u16string(600, u'\u3042'))), "A" + kana);
}

TEST(RstPDFDocumentInfo, ConversionLeavesTheProcessLocaleAlone) {
  // Copied into a string, since a later setlocale call may overwrite the text it returned.
  const std::string before = std::setlocale(LC_ALL, nullptr);
  EXPECT_EQ(text_of(utf16be(u"\u3042")), "\x82\xA0");
  EXPECT_EQ(std::string(std::setlocale(LC_ALL, nullptr)), before);
}

}  // namespace
