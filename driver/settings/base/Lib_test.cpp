/*
 * Checks the base helpers: custom paper numbering, the module folder with its resource file, job
 * user names, feature words and code-page conversions. The module tests share state that the
 * process keeps, so their fixture resets it before and after each test and works in a temporary
 * folder of its own. There LibInitModule fixes the folder first, and the resource calls then look
 * for Ivrel.krs in it. Helpers that allocate return tracked strings, which the conversion test
 * frees and counts. Several cases assume that the system's ANSI page has double-byte characters.
 */
#include "driver/settings/base/Lib.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "driver/settings/base/PsMem.h"
#include "driver/settings/base/Res.h"
#include "driver/settings/base/WmStr.h"
#include "driver/settings/ddd/testing/DddTestFiles.h"
#include "platform/modules/module_loader.h"
#include "platform/modules/resource_file.h"
#include "platform/text/code_page.h"

namespace {

// Ten slots lie in two separate runs of ids: 262 to 266 are slots 0 to 4, and 287 to 291 are slots
// 5 to 9. Slot 5 is therefore 287, not 267; ids between the runs and indexes outside 0 to 9 give
// -1.
TEST(Lib, CustomPaperSlots) {
  struct Case {
    int id, slot;
  };
  const Case cases[] = {{261, -1}, {262, 0}, {266, 4},  {267, -1}, {286, -1},
                        {287, 5},  {291, 9}, {292, -1}, {9, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(LibCustomPaperIndex(c.id), c.slot);
    EXPECT_EQ(LibIsCustomPaperId(c.id), c.slot >= 0);
    if (c.slot >= 0) {
      EXPECT_EQ(LibCustomPaperIdFromIndex(c.slot), c.id);
    }
  }
  EXPECT_EQ(LibCustomPaperIdFromIndex(10), -1);
  EXPECT_EQ(LibCustomPaperIdFromIndex(-1), -1);
  EXPECT_TRUE(LibIsCustomPaperItem(5407));
  // 5426 is the last item accepted; the next one is already refused.
  EXPECT_TRUE(LibIsCustomPaperItem(5426));
  EXPECT_FALSE(LibIsCustomPaperItem(5427));
  WCHAR name[32];
  // Names count from one while slots count from zero, so slot 9 is "Custom Size10".
  ASSERT_EQ(LibFormatCustomPaperName(0, name, 32), 1);
  EXPECT_EQ(std::u16string(name), u"Custom Size1");
  ASSERT_EQ(LibFormatCustomPaperName(9, name, 32), 1);
  EXPECT_EQ(std::u16string(name), u"Custom Size10");
  EXPECT_EQ(LibFormatCustomPaperName(0, nullptr, 32), 0);
  ASSERT_EQ(LibFormatCustomPaperName(9, name, 6), 1);  // cut to the buffer
  EXPECT_EQ(std::u16string(name), u"Custo");
  // Leading blanks are skipped and reading stops at the first character that is no digit; null
  // counts as 0.
  EXPECT_EQ(LibParseInt(u"  42x"), 42);
  EXPECT_EQ(LibParseInt(nullptr), 0);
}

// The module's folder holds the resource file the build made.
class LibModuleTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() / ("libmodule_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
    // Drops whatever module state an earlier test in this process may have left.
    LibResetModule();
  }
  void TearDown() override {
    // The module is let go before its folder is deleted, so no resource file is still in use at
    // that moment.
    LibResetModule();
    std::filesystem::remove_all(folder_);
  }
  void Init() {
    // No library of this name is created; the path only serves to name the folder.
    const std::u16string path = (folder_ / "libemberlu.so").u16string();
    LibInitModule(nullptr, path.c_str());
  }
  std::filesystem::path folder_;
};

TEST_F(LibModuleTest, StringsLoadFromTheBuiltResourceFile) {
  std::filesystem::copy_file(KRT_IVREL, folder_ / "Ivrel.krs");
  Init();
  WCHAR folder[260];
  ASSERT_EQ(LibGetModuleFolder(folder, sizeof folder), 1);
  // Appending an empty part gives the expected path its closing separator, which the module folder
  // carries too.
  EXPECT_EQ(std::u16string(folder), (folder_ / "").u16string());
  // The size is in bytes, not characters: 260 characters of two bytes make 520, and anything less
  // is refused.
  EXPECT_EQ(LibGetModuleFolder(folder, 518), 0);  // below 520 bytes
  ResModule* module = LibGetResourceModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(LibGetResourceModule(), module);  // loaded once
  struct Case {
    UINT id;
    const char16_t* text;
  };
  const Case cases[] = {{12, u"Custom Size"},
                        {1009, u"A4"},
                        {1107, u"Automatically Select"},
                        {13, u""},
                        {65535, u""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    WCHAR text[64] = {u'x'};
    // The result is the length without the terminator. Ids 13 and 65535 give 0 and an empty text,
    // which must overwrite the 'x' placed in the buffer.
    EXPECT_EQ(ResLoadString(module, c.id, text, 64),
              static_cast<int>(std::u16string(c.text).size()));
    EXPECT_EQ(std::u16string(text), c.text);
  }
  // The file is loaded as a data module; its resource calls read the bytes
  // the reader reads.
  HINSTANCE instance = LibGetResourceInstance();
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(LibGetResourceInstance(), instance);
  WCHAR viaModule[64] = {};
  EXPECT_EQ(LoadStringW(instance, 1107, viaModule, 64), 20);
  EXPECT_EQ(std::u16string(viaModule), u"Automatically Select");
  WCHAR name[40];
  // The index counts from zero, so 2 gives the loaded text "Custom Size" followed by 3.
  ASSERT_EQ(LibLoadCustomPaperName(2, name, 40), 1);
  EXPECT_EQ(std::u16string(name), u"Custom Size3");
  // A second user keeps the file; the last release frees it.
  Init();
  // The release returns the users that remain: 1 after the first call, with the same module still
  // loaded, and 0 after the second.
  EXPECT_EQ(LibReleaseModule(), 1);
  EXPECT_EQ(LibGetResourceModule(), module);
  EXPECT_EQ(LibReleaseModule(), 0);
}

// Without a path the module's own file names the folder; the null module
// is the program.
TEST_F(LibModuleTest, FolderComesFromTheModuleWithoutAPath) {
  // The link leads to the running program's file, whose folder is the expected answer in both
  // cases.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe");
  const std::u16string expected = (program.parent_path() / "").u16string();
  // The address of a function finds the module that contains it. The same folder is expected for
  // it as for the program, which holds while the library is linked into the program or lies beside
  // it.
  const HMODULE self = platform::module_from_address(reinterpret_cast<const void*>(&LibInitModule));
  for (HMODULE module : {HMODULE{nullptr}, self}) {
    SCOPED_TRACE(module == nullptr ? "null module" : "module of the library");
    LibInitModule(module, nullptr);
    WCHAR folder[260] = {};
    ASSERT_EQ(LibGetModuleFolder(folder, sizeof folder), 1);
    EXPECT_EQ(std::u16string(folder), expected);
    // Resetting in each round makes the second module set the folder afresh instead of joining the
    // first one's use.
    LibResetModule();
  }
}

TEST_F(LibModuleTest, MissingResourceFileFallsBack) {
  Init();
  EXPECT_EQ(LibGetResourceModule(), nullptr);
  EXPECT_EQ(LibGetResourceInstance(), nullptr);
  WCHAR name[40];
  // Without a resource file the name is still formed from a built-in text, so callers get a usable
  // name.
  ASSERT_EQ(LibLoadCustomPaperName(0, name, 40), 1);
  EXPECT_EQ(std::u16string(name), u"Custom Size1");
  EXPECT_EQ(std::u16string(LibOwnString(kLibStringResourceFile)), u"Ivrel.krs");
  // An id with no built-in string gives null, not an empty text.
  EXPECT_EQ(LibOwnString(1), nullptr);
}

// A file of that name that is no resource file is not taken.
TEST_F(LibModuleTest, MalformedResourceFileIsRefused) {
  {
    // The block ends before Init(), so the stream is closed and the whole text is in the file when
    // it is looked at.
    std::ofstream out(folder_ / "Ivrel.krs", std::ios::binary);
    out << "KRES but not a resource file";
  }
  Init();
  EXPECT_EQ(LibGetResourceInstance(), nullptr);
  EXPECT_EQ(LibGetResourceModule(), nullptr);
}

// The limit counts bytes in the code page, with the terminator. "ab" and one double-byte character
// need 2 + 2 + 1 = 5 bytes, so a limit of 5 keeps them and 4 drops the whole character. A name
// with a control byte or a character outside the code page is replaced altogether, not repaired.
TEST(Lib, JobUserNames) {
  struct Case {
    std::u16string name;
    int limit;
    std::u16string expected;
  };
  const Case cases[] = {
      {u"alice", 32, u"alice"},
      {u"   ", 32, u"UnknownUser"},           // blanks only
      {u"\u3000\u3000", 32, u"UnknownUser"},  // double-byte blanks only
      {u"", 32, u"UnknownUser"},
      {u"a\tb", 32, u"UnknownUser"},                     // a control byte
      {u"\u5c71\u7530 taro", 32, u"\u5c71\u7530 taro"},  // double-byte characters
      {u"\uff76\uff85", 32, u"\uff76\uff85"},            // single-byte katakana
      {u"abcdefghij", 5, u"abcd"},                       // cut to fit with the terminator
      {u"ab\u5c71", 4, u"ab"},                           // never half a double-byte character
      {u"ab\u5c71", 5, u"ab\u5c71"},
      {u"\u00e9t\u00e9", 32, u"UnknownUser"},  // not in the code page
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name.size() << " limit " << c.limit);
    WCHAR out[40];
    LibCheckJobUserName(c.name.c_str(), c.limit, out, 40);
    EXPECT_EQ(std::u16string(out), c.expected);
  }
  WCHAR small[6];
  // The last argument is the output's capacity in characters: 3 leaves room for two and the
  // terminator, although the array is larger.
  LibCheckJobUserName(u"alice", 32, small, 3);  // never past the output
  EXPECT_EQ(std::u16string(small), u"al");
}

// A feature with 0xFFFF in its upper half names a bit number across both words: 0x22 is bit 34, so
// bit 2 of the second word, which is set in 0x80000004. Numbers from 64 on are never set. Other
// values are masks on the first word, where one common bit is enough: 0x3 matches through bit 0.
TEST(Lib, FeatureTests) {
  const DWORD words[2] = {0x00200001, 0x80000004};
  struct Case {
    DWORD feature;
    bool set;
  };
  const Case cases[] = {{0x200000, true},   {0x2, false},        {0x3, true},
                        {0xFFFF0000, true}, {0xFFFF0001, false}, {0xFFFF0015, true},
                        {0xFFFF0022, true}, {0xFFFF003F, true},  {0xFFFF0023, false},
                        {0xFFFF0040, false}};
  for (const Case& c : cases) EXPECT_EQ(LibTestFeature(words, c.feature), c.set) << c.feature;
}

// Both data files carry 9 in field 37, but at level 5631 the second word must come out as 0. The
// first word is taken from field 26 at both levels.
TEST(Lib, ModelFeaturesFollowTheDataLevel) {
  struct Case {
    const char* level;
    DWORD second;
  };
  for (Case c : {Case{"6000", 9}, Case{"5631", 0}}) {
    SCOPED_TRACE(c.level);
    DddTestPair files;
    ASSERT_TRUE(files.Compile("identification \"t\"\nversion \"Version:1.2.0\"\ndata-level " +
                              std::string(c.level) + "\nfield 26 u32 0x200000\nfield 37 u32 9\n"));
    // Starting from 1 shows that both words are overwritten, also where the result is 0.
    DWORD words[2] = {1, 1};
    ASSERT_EQ(LibGetModelFeatures(&files.model, words), 1);
    EXPECT_EQ(words[0], 0x200000u);
    EXPECT_EQ(words[1], c.second);
    EXPECT_TRUE(LibHasModelFeature(&files.model, kLibFeatureCodedPassCode));
  }
  EXPECT_FALSE(LibHasModelFeature(nullptr, 1));
}

TEST(Lib, CodePageConversions) {
  EXPECT_EQ(LibValidCodePage(0), GetACP());
  EXPECT_EQ(LibValidCodePage(1252), 1252u);
  EXPECT_EQ(LibValidCodePage(12345), GetACP());
  // The conversions below allocate three strings; the count must be back at this value after they
  // are freed.
  const LONG live = PsMemLiveCount();
  char* ansi = nullptr;
  int length = 0;
  ASSERT_EQ(LibWideToMultiByte(u"a\u5c71b", &ansi, &length, 932), 1);
  // In page 932 the middle character takes two bytes, so the length is 1 + 2 + 1, without the
  // terminator.
  EXPECT_EQ(length, 4);
  // The literal is split because a hex escape takes in every hex digit that follows, and the
  // letter b would become part of \x52.
  EXPECT_EQ(std::string(ansi),
            "a\x8e\x52"
            "b");
  WCHAR* wide = nullptr;
  ASSERT_EQ(LibMultiByteToWide(ansi, &wide, &length, 932), 1);
  EXPECT_EQ(length, 4);  // with the terminator
  EXPECT_EQ(std::u16string(wide), u"a\u5c71b");
  PSMEM_FREE(ansi);
  PSMEM_FREE(wide);
  int count = 0;
  WCHAR* copy = WmStrMultiByteToWide(932,
                                     "a\x8e\x52"
                                     "b",
                                     &count);
  ASSERT_NE(copy, nullptr);
  // Counts characters, not bytes: the four bytes hold three characters, and the terminator is left
  // out.
  EXPECT_EQ(count, 3);
  EXPECT_EQ(std::u16string(copy), u"a\u5c71b");
  PSMEM_FREE(copy);
  EXPECT_EQ(PsMemLiveCount(), live);
  WCHAR out[3] = {u'x', u'x', u'x'};
  // The return value is the count of the whole text, 3, even though a capacity of 3 leaves room
  // for only two characters.
  EXPECT_EQ(WmStrCountMultiByte(932, out,
                                "a\x8e\x52"
                                "b",
                                3),
            3);
  EXPECT_EQ(std::u16string(out), u"a\u5c71");  // what fits, terminated
}

}  // namespace
