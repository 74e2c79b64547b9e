/*
 * Checks the profile calls against real files under a temporary root, and the parser by itself at
 * the end. Most tests write raw bytes with put, go through the public calls, and then compare
 * either the answers or the file's exact bytes. The expected texts therefore also fix the order of
 * lines, the line ends and the spelling of names.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/files/profile_document.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

// Names one file in two ways: file_ is the wide name with a backslash that the calls under test
// must resolve, path_ the POSIX name the standard streams open. What put and contents see is thus
// independent of the code being tested.
class Profile : public ::testing::Test {
 protected:
  void SetUp() override {
    file_ = platform::utf8_to_utf16(root_.path()) + u"\\Marlet.ini";
    path_ = root_.path() + "/Marlet.ini";
  }
  // Binary mode leaves the line ends as given. The temporary stream closes at the end of the
  // statement, so the bytes are in the file before the next call reads it.
  void put(const std::string& text) { std::ofstream(path_, std::ios::binary) << text; }
  std::string contents() const {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Cuts the buffer to the answered count, so a wrong count shows up as a missing tail or as "#"
  // characters. Terminators inside a list are kept.
  std::u16string get(const char16_t* section, const char16_t* key, const char16_t* def,
                     DWORD size = 256) {
    std::u16string buf(size, u'#');
    DWORD n = GetPrivateProfileStringW(section, key, def, buf.data(), size, file_.c_str());
    return buf.substr(0, n);
  }
  platform::ScopedTestRoot root_;
  std::u16string file_;
  std::string path_;
};

TEST_F(Profile, MissingFileGivesTheDefaults) {
  EXPECT_EQ(get(u"RM_SECTION", u"BandHeight", u"dflt  "), u"dflt");
  EXPECT_EQ(get(u"RM_SECTION", u"BandHeight", nullptr), u"");
  // The default comes back as it is when there is no file.
  EXPECT_EQ(GetPrivateProfileIntW(u"RM_SECTION", u"BandHeight", 64, file_.c_str()), 64u);
}

TEST_F(Profile, ReadsValuesWithoutCaseAndQuotes) {
  // Mixes CR LF with bare LF, and blanks around a name and its value, to show that neither affects
  // the lookup.
  put("; comment\r\n[WINDOWINFO]\r\n Left = 10 \r\nTitle=\"quoted value\"\r\n"
      "[ScaleInfo]\nZoom=0x20\nNeg=-5\nText=abc\n");
  struct Case {
    const char16_t* section;
    const char16_t* key;
    std::u16string value;
  };
  const Case cases[] = {{u"windowinfo", u"LEFT", u"10"},
                        {u"WINDOWINFO", u"Title", u"quoted value"},
                        {u"SCALEINFO", u"zoom", u"0x20"},
                        {u"SCALEINFO", u"missing", u"d"}};
  // The default "d" differs from the stored values, so a failed lookup cannot pass for a found
  // one.
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.value));
    EXPECT_EQ(get(c.section, c.key, u"d"), c.value);
  }
  EXPECT_EQ(GetPrivateProfileIntW(u"ScaleInfo", u"Zoom", 0, file_.c_str()), 32u);
  EXPECT_EQ(static_cast<INT>(GetPrivateProfileIntW(u"ScaleInfo", u"Neg", 0, file_.c_str())), -5);
  // The answer is 0 and not the default 7: the key exists, and its text merely has no digits.
  EXPECT_EQ(GetPrivateProfileIntW(u"ScaleInfo", u"Text", 7, file_.c_str()), 0u);
  EXPECT_EQ(GetPrivateProfileIntA("WINDOWINFO", "left", 0, platform::utf16_to_utf8(file_).c_str()),
            10u);
}

TEST_F(Profile, WriteKeepsForeignSectionsKeysAndComments) {
  put("; keep me\r\n[RM_SECTION]\r\nA=1\r\nB=2\r\n\r\n[WINDOWINFO]\r\nX=5\r\n");
  // The section and key are given in lower case; the file must keep its own "[RM_SECTION]" and
  // "B".
  ASSERT_TRUE(WritePrivateProfileStringW(u"rm_section", u"b", u"20", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"RM_SECTION", u"C", u"3", file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"SCALEINFO", u"Zoom", u"100", file_.c_str()));
  // C stands before the blank line, behind the last entry of its section, and the new section
  // comes last.
  EXPECT_EQ(contents(),
            "; keep me\r\n[RM_SECTION]\r\nA=1\r\nB=20\r\nC=3\r\n\r\n[WINDOWINFO]\r\nX=5\r\n"
            "[SCALEINFO]\r\nZoom=100\r\n");
  ASSERT_TRUE(WritePrivateProfileStringW(u"RM_SECTION", u"A", nullptr, file_.c_str()));
  ASSERT_TRUE(WritePrivateProfileStringW(u"WINDOWINFO", nullptr, nullptr, file_.c_str()));
  // The blank line survives the removal of WINDOWINFO because it stood above that header and so
  // belongs to RM_SECTION.
  EXPECT_EQ(contents(),
            "; keep me\r\n[RM_SECTION]\r\nB=20\r\nC=3\r\n\r\n[SCALEINFO]\r\nZoom=100\r\n");
  EXPECT_FALSE(WritePrivateProfileStringW(nullptr, u"A", u"1", file_.c_str()));
  // This path lies outside the root, so it is refused when the name is resolved, before any lock
  // or file is touched.
  EXPECT_FALSE(WritePrivateProfileStringW(u"S", u"A", u"1", u"/etc/evil.ini"));
}

TEST_F(Profile, NamesAndValuesThatWouldNotReadBackAreRefused) {
  put("[S]\r\nA=1\r\n");
  struct Case {
    const char16_t* section;
    const char16_t* key;
    const char16_t* value;
  };
  // In turn: "=" in a key, a line break in a value, "]" in a section, a key that starts like a
  // header, a key of blanks only, and a line break in a section.
  const Case cases[] = {{u"S", u"B=C", u"1"}, {u"S", u"B", u"line\r\nbreak"},
                        {u"S]x", u"B", u"1"}, {u"S", u"[B", u"1"},
                        {u"S", u"  ", u"1"},  {u"S\nT", u"B", u"1"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.key));
    // Cleared each time so that the error of the case before cannot satisfy the check.
    SetLastError(0);
    EXPECT_FALSE(WritePrivateProfileStringW(c.section, c.key, c.value, file_.c_str()));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // None of the refused writes may have touched the file.
  EXPECT_EQ(contents(), "[S]\r\nA=1\r\n");
  // Blanks around names are no reason to refuse: " S " finds the section S, and the value is
  // stored trimmed.
  ASSERT_TRUE(WritePrivateProfileStringW(u" S ", u" B ", u" spaced ", file_.c_str()));
  EXPECT_EQ(get(u"s", u"b", u""), u"spaced");
}

TEST_F(Profile, ListsSectionsAndKeysWithDoubleTerminators) {
  put("[one]\na=1\nb=2\n[two]\n");
  std::u16string sections = get(nullptr, nullptr, nullptr);
  // The length 8 is given because the literal has terminators inside, and the string would
  // otherwise end after "one".
  EXPECT_EQ(sections, std::u16string(u"one\0two\0", 8));
  EXPECT_EQ(get(u"ONE", nullptr, nullptr), std::u16string(u"a\0b\0", 4));
  // A short buffer is cut and ends with two terminators.
  std::u16string buf(6, u'#');
  // Of the 6 cells, two go to the closing terminators, which leaves "one" and its own terminator:
  // 4 characters.
  EXPECT_EQ(GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf.data(), 6, file_.c_str()), 4u);
  EXPECT_EQ(buf, std::u16string(u"one\0t\0\0", 6).substr(0, 4) + std::u16string(2, u'\0'));
  // A size of 1 has room for the terminator alone, so the value "1" is cut to nothing.
  EXPECT_EQ(get(u"one", u"a", u"", 1), u"");
}

TEST_F(Profile, NarrowCallsUseTheAnsiPageAndBareNamesTheWindowsFolder) {
  // The two bytes are one double-byte character, so the narrow call below answers 2 and the wide
  // call 1 for the same stored value.
  ASSERT_TRUE(WritePrivateProfileStringA("SEC", "Name", "\x82\xA0", "test.ini"));
  char buf[16];
  EXPECT_EQ(GetPrivateProfileStringA("sec", "name", "", buf, sizeof buf, "test.ini"), 2u);
  EXPECT_STREQ(buf, "\x82\xA0");
  WCHAR wide[16];
  EXPECT_EQ(GetPrivateProfileStringW(u"SEC", u"Name", u"", wide, 16, u"test.ini"), 1u);
  EXPECT_EQ(wide[0], u'\u3042');
  // The bare name must have landed in the Windows folder, which lies under the test root.
  std::ifstream in(root_.path() + "/windows/test.ini");
  EXPECT_TRUE(in.good());
}

// Writing into a folder that does not exist fails with the path error and
// leaves nothing behind: once the folder is made, the same write succeeds.
TEST_F(Profile, WriteIntoAMissingFolderFailsAndMakesNothing) {
  const std::string folder = root_.path() + "/Marlet";
  const std::string ini = folder + "/Marlet.ini";
  SetLastError(0);
  EXPECT_FALSE(WritePrivateProfileStringA("WINDOWINFO", "XPOINT", "80", ini.c_str()));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_PATH_NOT_FOUND));
  EXPECT_FALSE(std::filesystem::exists(folder));
  // Reading from a missing folder is no failure for the caller: it gives the default 7.
  EXPECT_EQ(GetPrivateProfileIntA("WINDOWINFO", "XPOINT", 7, ini.c_str()), 7u);
  ASSERT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
  ASSERT_TRUE(WritePrivateProfileStringA("WINDOWINFO", "XPOINT", "80", ini.c_str()));
  EXPECT_EQ(GetPrivateProfileIntA("WINDOWINFO", "XPOINT", 7, ini.c_str()), 80u);
  // The folder holds the file alone: no lock or scratch file stays beside it.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  // Comparing the whole list also catches leftovers under names the test does not know.
  EXPECT_EQ(names, std::vector<std::string>{"Marlet.ini"});
}

// A carriage return ends a line as a line feed does, alone or before one:
// whatever the bytes, the text written reads back as the same lines.
TEST(ProfileDocument, ALoneCarriageReturnEndsALineAndTheTextReadsBackAlike) {
  // In the first case LF before CR makes two breaks and so an empty line, "[L<" stays as it is for
  // want of a "]", and the quote after "[Window]" is dropped.
  struct Case {
    const char* name;
    std::u16string text;
    std::u16string written;
  } cases[] = {
      {"section after a lone CR", u"[L<\n\r[Window]\"", u"[L<\r\n\r\n[Window]\r\n"},
      {"old line ends", u"[S]\rA=1\rB = 2\r", u"[S]\r\nA=1\r\nB=2\r\n"},
      {"CR inside a comment", u"; a\rb=c\r\n", u"; a\r\nb=c\r\n"},
      {"pairs stay one break", u"[S]\r\n\r\nX=5", u"[S]\r\n\r\nX=5\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ProfileDocument doc;
    doc.parse(c.text);
    const std::u16string once = doc.text();
    EXPECT_EQ(once, c.written);
    // A second pass must change nothing: text that has been written once is already in its final
    // form.
    platform::ProfileDocument again;
    again.parse(once);
    EXPECT_EQ(again.text(), once);
  }
  platform::ProfileDocument doc;
  doc.parse(u"[S]\rA=1\rB = 2\r");
  // The entry after a lone CR is a line of its own, and not part of the value of A.
  EXPECT_EQ(doc.get(u"s", u"b"), u"2");
}

}  // namespace
