/*
 * Checks the code page conversions against fixed byte and UTF-16 pairs, in both directions,
 * together with their error codes, the lead-byte tests and the charset lookup. Cases sit in local
 * tables, with a trace that names the failing row. Two helpers run the usual pair of calls, a size
 * query and then the conversion, and check that both give the same count. The ANSI page is shared
 * process state, so the test that changes it has to put 932 back.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/text/text.h"

namespace {

// Takes ints because a constant such as 0x82 in a braced list of char would be a narrowing error
// where char is signed.
std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

// If the size query fails, n is 0 and the second call becomes a query too, so the counts still
// agree. The failure then shows as an empty string in the caller's comparison.
std::u16string to_wide_ok(UINT cp, const std::string& mb) {
  int n = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, mb.data(), static_cast<int>(mb.size()),
                              nullptr, 0);
  std::u16string w(static_cast<std::size_t>(n), u'\0');
  EXPECT_EQ(MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, mb.data(), static_cast<int>(mb.size()),
                                w.data(), n),
            n);
  return w;
}

// The flags are 0 and no default character is given, so an unmapped character takes the page's own
// default; `used` goes to both calls.
std::string to_mb(UINT cp, const std::u16string& w, BOOL* used) {
  int n =
      WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, used);
  std::string s(static_cast<std::size_t>(n), '\0');
  EXPECT_EQ(
      WideCharToMultiByte(cp, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, used),
      n);
  return s;
}

struct RoundTrip {
  const char* name;
  UINT cp;
  std::u16string wide;
  std::string mb;
};

TEST(CodePage, RoundTripsThroughEachPage) {
  // U+8868 encodes as 95 5C, whose second byte equals an ASCII backslash. Decoding must take it as
  // a trail byte, while the 5C in "C:\\x" stays a character of its own.
  const RoundTrip cases[] = {
      {"ascii", 932, u"Abc 123", "Abc 123"},
      {"hiragana", 932, u"\u3042", bytes({0x82, 0xA0})},
      {"trail byte is a backslash", 932, u"\u8868\u30BD", bytes({0x95, 0x5C, 0x83, 0x5C})},
      {"half-width katakana", 932, u"\uFF71", bytes({0xB1})},
      {"backslash stays a backslash", 932, u"C:\\x", "C:\\x"},
      {"circled digit", 932, u"\u2460", bytes({0x87, 0x40})},
      {"latin-1", 1252, u"caf\u00E9 \u20AC", bytes({'c', 'a', 'f', 0xE9, ' ', 0x80})},
      {"utf-8 with a pair", CP_UTF8, u"a\u00E9\U0001F600",
       bytes({'a', 0xC3, 0xA9, 0xF0, 0x9F, 0x98, 0x80})},
  };
  for (const RoundTrip& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(to_wide_ok(c.cp, c.mb), c.wide);
    // Starts as TRUE so that the check below proves the call cleared it.
    BOOL used = TRUE;
    // As in Win32, UTF-8 takes no used-default flag, so null is passed for that page.
    EXPECT_EQ(to_mb(c.cp, c.wide, c.cp == CP_UTF8 ? nullptr : &used), c.mb);
    if (c.cp != CP_UTF8) {
      EXPECT_FALSE(used);
    }
  }
}

TEST(CodePage, CharactersOutsideThePageUseTheDefaultChar) {
  struct Case {
    UINT cp;
    std::u16string wide;
    const char* default_char;
    std::string expected;
  };
  // U+1F600 is two UTF-16 units but must give a single "?", so a surrogate pair counts as one
  // character. A high surrogate with no partner also gives one "?".
  const Case cases[] = {
      {932, u"a\u00E9b", nullptr, "a?b"},
      {932, u"\U0001F600", nullptr, "?"},
      {932, u"\u0E01", "*", "*"},
      {1252, u"\u3042x", nullptr, "?x"},
      {932, std::u16string(1, char16_t{0xD800}), nullptr, "?"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    BOOL used = FALSE;
    char out[16] = {};
    int n = WideCharToMultiByte(c.cp, 0, c.wide.data(), static_cast<int>(c.wide.size()), out,
                                sizeof out, c.default_char, &used);
    // The input length is explicit, so no terminator is converted and n gives the length of the
    // result.
    EXPECT_EQ(std::string(out, static_cast<std::size_t>(n)), c.expected);
    EXPECT_TRUE(used);
  }
}

TEST(CodePage, DuplicateFormsEncodeToThePreferredOne) {
  // Two byte forms of one character decode alike; encoding picks the page's
  // preferred form.
  EXPECT_EQ(to_wide_ok(932, bytes({0xED, 0x40})), u"\u7E8A");
  EXPECT_EQ(to_wide_ok(932, bytes({0xFA, 0x5C})), u"\u7E8A");
  // Both byte forms are mapped, so choosing FA 5C over ED 40 is not a fallback and the flag must
  // be cleared.
  BOOL used = TRUE;
  EXPECT_EQ(to_mb(932, u"\u7E8A\uFFE2", &used), bytes({0xFA, 0x5C, 0x81, 0xCA}));
  EXPECT_FALSE(used);
}

TEST(CodePage, SizeQueriesCountTheTerminatorWithMinusOne) {
  // 82 A0 gives one unit, z the second and the terminator the third. The reverse needs two bytes
  // for the kana, one for z and one for the terminator, hence 4.
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82\xA0z", -1, nullptr, 0), 3);
  EXPECT_EQ(WideCharToMultiByte(932, 0, u"\u3042z", -1, nullptr, 0, nullptr, nullptr), 4);
  // Exactly the queried size, so the terminator lands in the last slot and the call must not ask
  // for more.
  WCHAR w[3];
  EXPECT_EQ(MultiByteToWideChar(932, 0, "\x82\xA0z", -1, w, 3), 3);
  EXPECT_EQ(w[2], 0);
}

TEST(CodePage, ReportsErrors) {
  // Two slots are too few for the three units of "abc". The narrow overflow case passes a size of
  // 1 instead, because U+3042 needs two bytes.
  WCHAR w[2];
  char m[2];
  struct Case {
    const char* name;
    // The lambdas capture nothing, so they convert to plain function pointers; the shared buffers
    // come in as arguments.
    int (*call)(WCHAR*, char*);
    DWORD error;
  };
  const Case cases[] = {
      {"output too small",
       [](WCHAR* w, char*) { return MultiByteToWideChar(932, 0, "abc", 3, w, 2); },
       ERROR_INSUFFICIENT_BUFFER},
      {"lone lead byte refused",
       [](WCHAR* w, char*) {
         return MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x82", 1, w, 2);
       },
       ERROR_NO_UNICODE_TRANSLATION},
      {"bad utf-8 refused",
       [](WCHAR* w, char*) {
         return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "\xC3", 1, w, 2);
       },
       ERROR_NO_UNICODE_TRANSLATION},
      {"unknown page", [](WCHAR* w, char*) { return MultiByteToWideChar(12345, 0, "a", 1, w, 2); },
       ERROR_INVALID_PARAMETER},
      {"null input", [](WCHAR* w, char*) { return MultiByteToWideChar(932, 0, nullptr, 1, w, 2); },
       ERROR_INVALID_PARAMETER},
      {"zero length",
       [](WCHAR*, char* m) { return WideCharToMultiByte(932, 0, u"a", 0, m, 2, nullptr, nullptr); },
       ERROR_INVALID_PARAMETER},
      {"default char with utf-8",
       [](WCHAR*, char* m) { return WideCharToMultiByte(CP_UTF8, 0, u"a", 1, m, 2, "?", nullptr); },
       ERROR_INVALID_PARAMETER},
      {"narrow output too small",
       [](WCHAR*, char* m) {
         return WideCharToMultiByte(932, 0, u"\u3042", 1, m, 1, nullptr, nullptr);
       },
       ERROR_INSUFFICIENT_BUFFER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the code left by the previous row, so a call that fails without setting an error
    // cannot pass.
    SetLastError(0);
    EXPECT_EQ(c.call(w, m), 0);
    EXPECT_EQ(GetLastError(), c.error);
  }
}

// The same kind of input fails under MB_ERR_INVALID_CHARS. Without the flag each bad byte here
// becomes one unit, which makes the count 2, and the replacement depends on the page: U+30FB in
// 932, U+FFFD in UTF-8.
TEST(CodePage, InvalidBytesBecomeTheDefaultCharacterWithoutTheErrorFlag) {
  WCHAR w[4] = {};
  EXPECT_EQ(MultiByteToWideChar(932, 0, "a\x82", 2, w, 4), 2);
  EXPECT_EQ(w[1], u'\u30FB');
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xFF", 2, w, 4), 2);
  EXPECT_EQ(w[1], u'\uFFFD');
}

TEST(CodePage, LeadBytesAndPageInfo) {
  struct Case {
    UINT cp;
    BYTE b;
    BOOL lead;
  };
  // Page 932 is probed at the edges of its two lead ranges, 81-9F and E0-FC, and just past them at
  // A0 and FD. E3 starts a UTF-8 sequence, yet it is not a double-byte lead byte.
  const Case cases[] = {{932, 0x81, TRUE},  {932, 0x9F, TRUE},     {932, 0xA0, FALSE},
                        {932, 0xB1, FALSE}, {932, 0xE0, TRUE},     {932, 0xFC, TRUE},
                        {932, 0xFD, FALSE}, {932, 0x5C, FALSE},    {1252, 0x81, FALSE},
                        {936, 0xFE, TRUE},  {CP_UTF8, 0xE3, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.b);
    EXPECT_EQ(IsDBCSLeadByteEx(c.cp, c.b), c.lead);
  }
  CPINFO info;
  ASSERT_TRUE(GetCPInfo(932, &info));
  EXPECT_EQ(info.MaxCharSize, 2u);
  EXPECT_EQ(info.DefaultChar[0], '?');
  // LeadByte holds inclusive first and last pairs, closed by a pair of zeros. A single-byte page
  // therefore starts with 0.
  const BYTE leads[] = {0x81, 0x9F, 0xE0, 0xFC, 0, 0};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(info.LeadByte[i], leads[i]);
  ASSERT_TRUE(GetCPInfo(1252, &info));
  EXPECT_EQ(info.MaxCharSize, 1u);
  EXPECT_EQ(info.LeadByte[0], 0);
  EXPECT_FALSE(GetCPInfo(4711, &info));
}

TEST(CodePage, AnsiPageIsASetting) {
  // Relies on the startup default, so the test fails if the environment selects another ANSI page.
  EXPECT_EQ(GetACP(), 932u);
  EXPECT_TRUE(IsDBCSLeadByte(0x82));
  platform::set_ansi_code_page(1252);
  EXPECT_FALSE(IsDBCSLeadByte(0x82));
  EXPECT_EQ(platform::to_multibyte(u"\u00E9"), "\xE9");
  platform::set_ansi_code_page(CP_UTF8);
  EXPECT_EQ(platform::to_multibyte(u"\u00E9"), "\xC3\xA9");
  EXPECT_EQ(platform::to_wide("\xC3\xA9"), u"\u00E9");
  // The setting outlives this test, so it goes back to 932; the expectations above do not stop the
  // test, so a mismatch still reaches this line.
  platform::set_ansi_code_page(932);
  bool used = false;
  EXPECT_EQ(platform::to_multibyte(u"\u00E9", CP_ACP, &used), "?");
  EXPECT_TRUE(used);
}

TEST(CodePage, TranslatesCharsetsAndPages) {
  struct Case {
    DWORD flags;
    UINT key;
    UINT charset;
    UINT code_page;
  };
  const Case cases[] = {{TCI_SRCCHARSET, SHIFTJIS_CHARSET, SHIFTJIS_CHARSET, 932},
                        {TCI_SRCCHARSET, ANSI_CHARSET, ANSI_CHARSET, 1252},
                        {TCI_SRCCHARSET, HANGEUL_CHARSET, HANGEUL_CHARSET, 949},
                        {TCI_SRCCODEPAGE, 936, GB2312_CHARSET, 936},
                        {TCI_SRCCODEPAGE, 1251, RUSSIAN_CHARSET, 1251}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    CHARSETINFO cs{};
    // The key itself travels as the pointer value and is widened to pointer size first. A failed
    // lookup ends the test before the fields are read.
    ASSERT_TRUE(
        TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<UINT_PTR>(c.key)), &cs, c.flags));
    EXPECT_EQ(cs.ciCharset, c.charset);
    EXPECT_EQ(cs.ciACP, c.code_page);
  }
  // Here the source is a real pointer to a bit mask; bit 17 selects page 932.
  DWORD sig = 1u << 17;
  CHARSETINFO cs{};
  ASSERT_TRUE(TranslateCharsetInfo(&sig, &cs, TCI_SRCFONTSIG));
  EXPECT_EQ(cs.ciACP, 932u);
  EXPECT_FALSE(TranslateCharsetInfo(reinterpret_cast<DWORD*>(UINT_PTR{99}), &cs, TCI_SRCCHARSET));
}

}  // namespace
