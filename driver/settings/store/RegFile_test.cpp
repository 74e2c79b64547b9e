/*
 * Checks the list of open job files against the registry key and the disk, not just against the
 * calls' results. The fixture makes files and windows, AddRaw plants entries without going through
 * RegFileAddEntry, and Entries reads the whole key back as a map. The tests then compare the
 * entries that remain and, where cleaning is tested, the files too. Order matters: a window is
 * destroyed only after its entry is planted, so that the entry outlives its owner.
 */
#include "driver/settings/store/RegFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/files/files.h"
#include "platform/registry/registry_api.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"
#include "platform/ui/window.h"

namespace {

HINSTANCE Instance(ULONG_PTR n) { return reinterpret_cast<HINSTANCE>(n); }

class RegFileTest : public testing::Test {
 protected:
  std::u16string Temp() {
    WCHAR temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    return temp;
  }
  // A new job file of the driver in the temporary folder.
  std::u16string JobFile() {
    WCHAR name[MAX_PATH + 1];
    // With a unique number of 0 GetTempFileNameW also creates the file, which the tests need: an
    // entry whose file is missing counts as stale.
    EXPECT_NE(GetTempFileNameW(Temp().c_str(), u"ZNF", 0, name), 0u);
    return name;
  }
  // A file at a path under the root, made with one byte.
  std::u16string MakeFile(const std::u16string& path) {
    std::string native;
    EXPECT_EQ(platform::resolve_path(path, &native), 0u);
    std::filesystem::create_directories(std::filesystem::path(native).parent_path());
    std::ofstream(native).put('x');
    return path;
  }
  bool Exists(const std::u16string& path) {
    std::string native;
    return platform::resolve_path(path, &native) == 0 && std::filesystem::exists(native);
  }
  // The entries by value name.
  std::map<std::u16string, TempFileEntry> Entries() {
    std::map<std::u16string, TempFileEntry> entries;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRegFileKey, 0, KEY_READ, &key) != 0) return entries;
    for (DWORD i = 0;; ++i) {
      WCHAR name[260];
      // RegEnumValueW overwrites the lengths with what it read, so they are set anew for each
      // value; the length of a short name would make a longer one after it fail.
      DWORD size = 260, type = 0;
      TempFileEntry entry{};
      DWORD bytes = sizeof entry;
      if (RegEnumValueW(key, i, name, &size, nullptr, &type, reinterpret_cast<BYTE*>(&entry),
                        &bytes) != 0)
        break;
      entries[name] = entry;
    }
    RegCloseKey(key);
    return entries;
  }
  void AddRaw(const char16_t* name, const std::u16string& path, HWND window, HINSTANCE instance) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, kRegFileKey, 0, nullptr, 0, KEY_ALL_ACCESS,
                              nullptr, &key, nullptr),
              0);
    TempFileEntry entry{};
    // copy adds no terminator; the zeroed entry supplies it, since at most 263 of the 264 units
    // are filled.
    path.copy(entry.path, 263);
    entry.window = reinterpret_cast<ULONG_PTR>(window);
    entry.instance = reinterpret_cast<ULONG_PTR>(instance);
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_BINARY, reinterpret_cast<const BYTE*>(&entry),
                             sizeof entry),
              0);
    RegCloseKey(key);
  }

  // Built anew with the fixture for each test. RegistrationCleansFirstAndNamesAreChecked relies on
  // starting without the key.
  platform::ScopedTestRoot root_;
};

TEST_F(RegFileTest, TheSameFileFromTheSameWindowIsOneEntry) {
  HWND top = platform::make_window(nullptr, Instance(0x7000));
  HWND page = platform::make_window(top, Instance(0x7100));
  const std::u16string file = JobFile();
  ASSERT_EQ(RegFileRegisterTempFile(page, file.c_str()), 0);
  std::u16string upper = file;
  // Only ASCII letters change, so the two paths differ in case alone. The second registration also
  // cleans first and must keep the entry, whose file and window still exist.
  for (auto& c : upper)
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  ASSERT_EQ(RegFileRegisterTempFile(page, upper.c_str()), 0);
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  const TempFileEntry& e = entries[u"VorlInfo_1"];
  EXPECT_EQ(std::u16string(e.path), file);
  EXPECT_EQ(e.window, reinterpret_cast<ULONG_PTR>(top));  // the top-level window
  EXPECT_EQ(e.instance, 0x7000u);
  DestroyWindow(top);
}

TEST_F(RegFileTest, FreeNumbersAreReused) {
  HWND top = platform::make_window(nullptr, Instance(0x7000));
  const std::u16string a = JobFile(), b = JobFile(), c = JobFile();
  // Numbers 1 and 3 are taken, so the first free one is 2. "Other" is no entry name and takes no
  // number: three planted values and the new one make 4.
  AddRaw(u"VorlInfo_1", a, top, Instance(0x7000));
  AddRaw(u"VorlInfo_3", b, top, Instance(0x7000));
  AddRaw(u"Other", b, top, Instance(0x7000));
  ASSERT_EQ(RegFileAddEntry(c.c_str(), top, Instance(0x7000)), 0);
  auto entries = Entries();
  ASSERT_EQ(entries.count(u"VorlInfo_2"), 1u);
  EXPECT_EQ(std::u16string(entries[u"VorlInfo_2"].path), c);
  EXPECT_EQ(entries.size(), 4u);
  DestroyWindow(top);
}

TEST_F(RegFileTest, StaleEntriesGoWithTheDriversFilesOnly) {
  HWND alive = platform::make_window(nullptr, Instance(0x7000));
  HWND closed = platform::make_window(nullptr, Instance(0x7000));
  HWND reused = platform::make_window(nullptr, Instance(0x7000));
  const std::u16string kept = JobFile(), ownerClosed = JobFile(), ownerReused = JobFile();
  const std::u16string missing = Temp() + u"ZNF77.tmp";
  // The next three files get entries of the closed window. Those entries go but the files stay:
  // one lies outside the temporary folder, one has another kind of name and one is in a subfolder.
  const std::u16string elsewhere = MakeFile(Temp() + u"..\\documents\\ZNF1.tmp");
  const std::u16string notOurs = MakeFile(Temp() + u"report.tmp");
  const std::u16string deeper = MakeFile(Temp() + u"sub\\ZNF2.tmp");
  struct Case {
    const char16_t* name;
    std::u16string path;
    HWND window;
    bool entryStays;
    bool fileStays;
  } cases[] = {
      {u"VorlInfo_1", kept, alive, true, true},
      {u"VorlInfo_2", ownerClosed, closed, false, false},
      {u"VorlInfo_3", ownerReused, reused, false, false},
      {u"VorlInfo_4", missing, alive, false, false},
      {u"VorlInfo_5", elsewhere, closed, false, true},
      {u"VorlInfo_6", notOurs, closed, false, true},
      {u"VorlInfo_7", deeper, closed, false, true},
  };
  for (const Case& c : cases) AddRaw(c.name, c.path, c.window, Instance(0x7000));
  ASSERT_TRUE(DestroyWindow(closed));
  ASSERT_TRUE(DestroyWindow(reused));
  // The same handle value now names a window of instance 0x9000 while VorlInfo_3 holds 0x7000, so
  // a check of the handle alone would keep that entry.
  ASSERT_EQ(platform::make_window(nullptr, Instance(0x9000), reused), reused);
  EXPECT_EQ(RegFileRemoveStale(), 0);
  auto entries = Entries();
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.name));
    EXPECT_EQ(entries.count(c.name) == 1, c.entryStays);
    EXPECT_EQ(Exists(c.path), c.fileStays);
  }
  DestroyWindow(alive);
  DestroyWindow(reused);
}

TEST_F(RegFileTest, RegistrationCleansFirstAndNamesAreChecked) {
  // No key exists yet, so opening it fails. This has to come before AddRaw, which creates the key.
  EXPECT_EQ(RegFileRemoveStale(), static_cast<LONG>(ERROR_FILE_NOT_FOUND));
  HWND gone = platform::make_window(nullptr, Instance(0x7000));
  const std::u16string old = JobFile();
  AddRaw(u"VorlInfo_1", old, gone, Instance(0x7000));
  DestroyWindow(gone);
  HWND top = platform::make_window(nullptr, Instance(0x7000));
  const std::u16string file = JobFile();
  ASSERT_EQ(RegFileRegisterTempFile(top, file.c_str()), 0);
  auto entries = Entries();
  ASSERT_EQ(entries.size(), 1u);
  // The new entry gets number 1 only because the stale one was removed first; added before the
  // cleaning, it would be VorlInfo_2.
  EXPECT_EQ(std::u16string(entries[u"VorlInfo_1"].path), file);
  EXPECT_FALSE(Exists(old));
  const std::u16string tooLong(300, u'a');
  EXPECT_NE(RegFileAddEntry(tooLong.c_str(), top, Instance(0x7000)), 0);
  EXPECT_TRUE(RegFileIsEntryName(u"VorlInfo_12"));
  // The prefix alone is enough, with no digit after it.
  EXPECT_TRUE(RegFileIsEntryName(u"VorlInfo_"));
  EXPECT_FALSE(RegFileIsEntryName(u"vorlinfo_1"));
  EXPECT_FALSE(RegFileIsEntryName(u"VorlInfo"));
  EXPECT_FALSE(RegFileIsEntryName(nullptr));
  DestroyWindow(top);
}

}  // namespace
