/*
 * Drives the work-file calls against a platform layer whose registry, administrator right,
 * disk-full condition and message-box answers can be set from the test. The fixture gives a test
 * one TmpFile, initialised before and deleted after, and helpers that look at the registry entry
 * and the file's bytes without going through the object. The tests compare three views that have
 * to agree: the object's fields, the file on disk and its entry. The platform settings outlive a
 * single object, so tear-down puts them back for the next test.
 */
#include "driver/job/TmpFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "driver/settings/base/Res.h"
#include "platform/files/files.h"
#include "platform/registry/registry_api.h"
#include "platform/system/system.h"
#include "platform/text/wide_string.h"
#include "platform/ui/message_box.h"
#include "platform/ui/user_agent.h"

namespace {

namespace fs = std::filesystem;

class TmpFileTest : public ::testing::Test {
 protected:
  // Registration writes under HKEY_LOCAL_MACHINE and fails without the administrator right.
  // TmpFileCreate ignores that failure, so without the right a test would only notice later, when
  // it finds no entry.
  void SetUp() override {
    platform::set_administrator(true);
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().set_echo(false);
    // `file_` starts zero-filled, and a zero handle is not INVALID_HANDLE_VALUE, the mark of a
    // closed file. TmpFileInit therefore has to run before any other call on the object.
    ASSERT_EQ(TmpFileInit(&file_, FALSE, nullptr), 0);
  }
  // The order matters: the file goes before the module, because the object still points at its
  // owner, and the administrator setting is lifted last, because deleting the file also removes a
  // machine-wide key.
  void TearDown() override {
    platform::clear_disk_full();
    TmpFileDelete(&file_);
    if (owner_ != nullptr) ResFreeModule(owner_);
    platform::UserAgent::instance().reset();
    platform::set_administrator(std::nullopt);
  }

  // A backslash separates registry keys, so an unchanged path would become a chain of nested keys.
  // With slashes the whole path is one key name directly under TempFile, which is what lets
  // EntryCount count entries as subkeys.
  static std::u16string KeyOf(const std::u16string& path) {
    std::u16string key = kTmpFileKey;
    for (char16_t c : path) key += c == u'\\' ? u'/' : c;
    return key;
  }
  // The default value of a path's entry; "<none>" without an entry.
  static std::string Entry(const std::u16string& path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, KeyOf(path).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return "<none>";
    // A stamp has 21 characters, well within 64. The zero fill also terminates the text if the
    // stored value came without a terminator.
    WCHAR value[64] = {};
    DWORD type = 0, size = sizeof value;
    const LSTATUS read =
        RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value), &size);
    RegCloseKey(key);
    // A value of the wrong type gets its own answer, so that it is not mistaken for a missing
    // entry; IsStamp rejects both.
    if (read != ERROR_SUCCESS || type != REG_SZ) return "<bad>";
    return platform::utf16_to_utf8(value);
  }
  static DWORD EntryCount() {
    std::u16string folder = kTmpFileKey;
    // Drops the constant's trailing backslash, leaving the parent key's own name.
    folder.pop_back();
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, folder.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
      return 0;
    DWORD count = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr, nullptr,
                     nullptr, nullptr, nullptr);
    RegCloseKey(key);
    return count;
  }
  // Reads by path through the standard library, so the object's position and its written-size
  // limit play no part in what is seen.
  std::string Content() const {
    std::ifstream in(platform::utf16_to_utf8(file_.path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string MakeFile(const std::string& relative) const {
    const std::string path = root_.path() + "/" + relative;
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream closes at the end of this statement, so nothing holds the file when a
    // clean-up later probes it.
    std::ofstream(path) << "data";
    return path;
  }

  platform::ScopedTestRoot root_;
  TmpFile file_{};
  // Stays null unless a test loads a module. The TmpFile only borrows the pointer; the fixture
  // frees it.
  ResModule* owner_ = nullptr;
};

// "[%04d,%02d/%02d,%02d:%02d:%02d]": digits where the shape has 9.
bool IsStamp(const std::string& text) {
  const std::string shape = "[9999,99/99,99:99:99]";
  if (text.size() != shape.size()) return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const bool digit = text[i] >= '0' && text[i] <= '9';
    // The conditional is true on a mismatch. A 9 in the shape accepts any digit, so month 99 would
    // pass: only the layout is checked, not the time.
    if (shape[i] == '9' ? !digit : text[i] != shape[i]) return false;
  }
  return true;
}

TEST_F(TmpFileTest, EntriesAreKeysWithSlashesAndATimeStamp) {
  const std::u16string path = u"C:\\Temp\\ZNP12.tmp";
  EXPECT_EQ(TmpFileRegister(path.c_str()), 0);
  HKEY key = nullptr;
  // The key is spelled out here rather than built with KeyOf, so the slash rule is checked
  // independently of the helper.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          u"Software\\Tessik Calvoro\\ZN KRT Printer Driver\\TempFile\\C:/Temp/"
                          u"ZNP12.tmp",
                          0, KEY_READ, &key),
            ERROR_SUCCESS);
  RegCloseKey(key);
  EXPECT_TRUE(IsStamp(Entry(path))) << Entry(path);
  EXPECT_EQ(TmpFileUnregister(path.c_str()), 0);
  EXPECT_EQ(Entry(path), "<none>");
  EXPECT_EQ(TmpFileUnregister(path.c_str()), -1);
  EXPECT_EQ(TmpFileRegister(nullptr), -1);
  // Without the right to write the machine's keys, nothing is registered.
  platform::set_administrator(false);
  EXPECT_EQ(TmpFileRegister(path.c_str()), -1);
}

TEST_F(TmpFileTest, CreateRegistersAndDeleteRemovesFileAndEntry) {
  ASSERT_EQ(TmpFileCreate(&file_), 0);
  // Copied because the next create overwrites `file_.path`, and the checks below still need the
  // old name.
  const std::u16string first = file_.path;
  EXPECT_TRUE(TmpFileIsWorkFile(first.c_str()));
  EXPECT_EQ(fs::path(platform::utf16_to_utf8(first)).parent_path(), root_.path() + "/tmp");
  EXPECT_TRUE(IsStamp(Entry(first)));
  EXPECT_EQ(TmpFileState(&file_), 1);
  EXPECT_EQ(TmpFileSize(&file_), 0);
  // Creating again replaces the file the object had.
  ASSERT_EQ(TmpFileCreate(&file_), 0);
  EXPECT_NE(std::u16string(file_.path), first);
  EXPECT_FALSE(fs::exists(platform::utf16_to_utf8(first)));
  EXPECT_EQ(Entry(first), "<none>");
  const std::u16string second = file_.path;
  EXPECT_EQ(TmpFileDelete(&file_), 0);
  EXPECT_FALSE(fs::exists(platform::utf16_to_utf8(second)));
  EXPECT_EQ(Entry(second), "<none>");
  EXPECT_EQ(file_.path[0], 0);
  EXPECT_EQ(TmpFileState(&file_), -1);
  EXPECT_EQ(TmpFileDelete(&file_), 0);  // nothing left to delete
  EXPECT_EQ(TmpFileInit(nullptr, FALSE, nullptr), -1);
  EXPECT_EQ(TmpFileCreate(nullptr), -1);
}

// Another job's stale clean-up can delete the file between its close and its
// delete: the delete still succeeds and the entry goes. A file that cannot
// be deleted keeps its entry and fails the delete.
TEST_F(TmpFileTest, DeleteOfAFileAlreadyGoneSucceeds) {
  ASSERT_EQ(TmpFileCreate(&file_), 0);
  const std::u16string gone = file_.path;
  // The removal bypasses the object, which keeps its handle and path, so its delete closes
  // normally and only then finds no file.
  ASSERT_TRUE(fs::remove(platform::utf16_to_utf8(gone)));
  EXPECT_EQ(TmpFileDelete(&file_), 0);
  EXPECT_EQ(Entry(gone), "<none>");
  EXPECT_EQ(file_.path[0], 0);
  // A folder in the file's place cannot be deleted as a file.
  ASSERT_EQ(TmpFileCreate(&file_), 0);
  const std::u16string blocked = file_.path;
  const std::string blockedPath = platform::utf16_to_utf8(blocked);
  ASSERT_TRUE(fs::remove(blockedPath));
  ASSERT_TRUE(fs::create_directory(blockedPath));
  EXPECT_EQ(TmpFileDelete(&file_), -1);
  EXPECT_TRUE(IsStamp(Entry(blocked)));
  // The failed delete has already reset the object, so tear-down no longer knows this path; the
  // folder and the entry have to be removed here.
  fs::remove(blockedPath);
  EXPECT_EQ(TmpFileUnregister(blocked.c_str()), 0);
}

// Jobs on threads of one process: each makes and deletes its work files while
// the others start jobs, whose clean-up probes and deletes entries of files
// that are closed. No job's delete may fail, and nothing is left over.
TEST_F(TmpFileTest, DeletesSucceedWhileOtherJobsCleanUp) {
  constexpr int kJobs = 4;
  constexpr int kFiles = 200;
  std::atomic<int> failures{0};
  std::atomic<bool> done{false};
  // The answers inside the loop are not checked; only the call made after all threads have joined
  // has to return 0.
  std::thread cleaner([&] {
    while (!done.load()) TmpFileCleanStale();
  });
  std::vector<std::thread> jobs;
  for (int j = 0; j < kJobs; ++j) {
    jobs.emplace_back([&] {
      for (int i = 0; i < kFiles; ++i) {
        // Each round has its own object, so the threads meet only in the folder and the registry.
        // The chain of || stops at the first failing step, so one file adds at most one failure.
        TmpFile file{};
        if (TmpFileInit(&file, FALSE, nullptr) != 0 || TmpFileCreate(&file) != 0 ||
            TmpFileWrite(&file, "page", 4) != 4 || TmpFileDelete(&file) != 0)
          ++failures;
      }
    });
  }
  for (std::thread& t : jobs) t.join();
  // The cleaner is stopped only after the last job has joined, so clean-up can overlap all 800
  // files.
  done.store(true);
  cleaner.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(TmpFileCleanStale(), 0);
  EXPECT_EQ(EntryCount(), 0u);
  std::vector<std::string> left;
  // "jobs" holds this process's own list of its live work files.
  for (const auto& entry : fs::directory_iterator(root_.path() + "/tmp"))
    if (entry.path().filename() != "jobs") left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{});
}

TEST_F(TmpFileTest, ReadsSeeksAndSizesStayWithinTheWrittenBytes) {
  ASSERT_EQ(TmpFileCreate(&file_), 0);
  EXPECT_EQ(TmpFileWrite(&file_, "hello world", 11), 11);
  EXPECT_EQ(TmpFileWrite(&file_, nullptr, 0), 0);
  EXPECT_EQ(TmpFileWrite(&file_, nullptr, 1), -1);
  EXPECT_EQ(TmpFileSize(&file_), 11);
  char buffer[16] = {};
  // Position and written size are both 11, so even one byte would reach 12.
  EXPECT_EQ(TmpFileRead(&file_, buffer, 1), -1);  // at the end
  EXPECT_EQ(TmpFileSeek(&file_, 6), 6);
  EXPECT_EQ(TmpFileRead(&file_, buffer, 6), -1);  // one past the written size
  EXPECT_EQ(file_.position, 6u);                  // and the position stays
  EXPECT_EQ(TmpFileRead(&file_, buffer, 5), 5);
  EXPECT_EQ(std::string(buffer, 5), "world");
  EXPECT_EQ(TmpFileRead(&file_, buffer, 0), 0);
  EXPECT_EQ(TmpFileSeek(&file_, 11), 11);  // exactly the written size
  EXPECT_EQ(TmpFileSeek(&file_, 12), -1);
  EXPECT_EQ(TmpFileSeek(&file_, -1), -1);
  EXPECT_EQ(TmpFileSeek(&file_, 0), 0);
  // Writing at 0 moves the position to 1, while the written size keeps its highest value, 11.
  EXPECT_EQ(TmpFileWrite(&file_, "J", 1), 1);
  EXPECT_EQ(TmpFileSize(&file_), 11);  // overwriting does not grow it
  EXPECT_EQ(TmpFileSeekEnd(&file_), 11);
  EXPECT_EQ(TmpFileWrite(&file_, "!", 1), 1);
  EXPECT_EQ(TmpFileSize(&file_), 12);
  EXPECT_EQ(Content(), "Jello world!");
  // A write that would pass 4 GiB - 1 is refused before anything is written.
  file_.position = 0xFFFFFFF0u;
  // 0xFFFFFFF0 + 16 is 0x100000000, one past the highest position; 15 bytes would just fit. In 32
  // bits the sum would wrap to 0 and look acceptable.
  EXPECT_EQ(TmpFileWrite(&file_, "0123456789abcdef", 16), -1);
  EXPECT_EQ(file_.position, 0xFFFFFFF0u);
  // The same wrap would give an end of 0, below the written size of 12, so the read check must not
  // wrap either.
  EXPECT_EQ(TmpFileRead(&file_, buffer, 16), -1);
  EXPECT_EQ(Content(), "Jello world!");
  // Unlike giving up on a full disk, a refused write leaves the file writable.
  EXPECT_EQ(TmpFileState(&file_), 1);
}

TEST_F(TmpFileTest, DiskFullRetriesOnOkAndStopsOnCancel) {
  owner_ = ResLoadModule(platform::utf8_to_utf16(KRT_IVREL).c_str());
  ASSERT_NE(owner_, nullptr);
  // Initialising again only to set the owner is fine here, because the object has no file yet.
  ASSERT_EQ(TmpFileInit(&file_, FALSE, owner_), 0);
  ASSERT_EQ(TmpFileCreate(&file_), 0);
  const std::string data = "0123456789";
  platform::UserAgent::instance().script_answers({IDOK, IDOK});
  // Three bytes fit before the disk reports full, and it does so twice, once per scripted OK.
  // Content equal to `data` shows that retrying after a partial write neither repeats nor loses
  // bytes.
  platform::set_disk_full_after(3, 2);
  EXPECT_EQ(TmpFileWrite(&file_, data.data(), 10), 10);
  EXPECT_EQ(Content(), data);
  EXPECT_EQ(TmpFileSize(&file_), 10);
  const auto shown = platform::UserAgent::instance().shown();
  ASSERT_EQ(shown.size(), 2u);
  WCHAR text[512], caption[512];
  ResLoadString(owner_, kTmpFileDiskFullText, text, 512);
  ResLoadString(owner_, kTmpFileDiskFullCaption, caption, 512);
  const std::u16string format(text);
  // A path without a drive gives a blank for the letter.
  EXPECT_EQ(shown[0].text,
            format.substr(0, format.find(u"%s")) + u" " + format.substr(format.find(u"%s") + 2));
  EXPECT_EQ(shown[0].caption, caption);
  EXPECT_EQ(shown[0].type, MB_ICONINFORMATION | MB_OKCANCEL | MB_SETFOREGROUND);

  platform::UserAgent::instance().reset();
  platform::UserAgent::instance().script_answers({IDCANCEL});
  // The position is 10, so the two bytes that still fit land behind the earlier data and remain
  // there after the user gives up.
  platform::set_disk_full_after(2);
  EXPECT_EQ(TmpFileWrite(&file_, "abcdef", 6), -1);
  EXPECT_EQ(Content(), data + "ab");
  EXPECT_EQ(TmpFileState(&file_), -1);
  EXPECT_EQ(TmpFileWrite(&file_, "x", 1), -1);
  EXPECT_EQ(TmpFileSize(&file_), -1);
  // Giving up keeps the path, so the file can still be deleted; it is copied first because the
  // delete empties it.
  const std::string path = platform::utf16_to_utf8(file_.path);
  EXPECT_EQ(TmpFileDelete(&file_), 0);
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(TmpFileTest, DiskFullBoxNamesTheDriveOfTheWorkFile) {
  owner_ = ResLoadModule(platform::utf8_to_utf16(KRT_IVREL).c_str());
  ASSERT_NE(owner_, nullptr);
  ASSERT_EQ(TmpFileInit(&file_, FALSE, owner_), 0);
  ASSERT_EQ(TmpFileCreate(&file_), 0);
  const std::u16string made = file_.path;
  struct Case {
    const WCHAR* path;
    WCHAR letter;
  };
  // The letter is shown in upper case, so c: gives C. A server path has no drive and gives a
  // blank.
  for (Case c : {Case{u"c:\\Temp\\ZNP1.tmp", u'C'}, Case{u"D:\\ZNP1.tmp", u'D'},
                 Case{u"\\\\server\\ZNP1.tmp", u' '}}) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.path));
    // Only the path field changes; the write still goes through the open handle to the real file.
    lstrcpynW(file_.path, c.path, MAX_PATH);
    platform::UserAgent::instance().reset();
    platform::UserAgent::instance().script_answers({IDOK});
    platform::set_disk_full_after(0);
    EXPECT_EQ(TmpFileWrite(&file_, "a", 1), 1);
    const auto shown = platform::UserAgent::instance().shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].text.find(std::u16string(u"drive ") + c.letter + u" "), std::u16string::npos)
        << platform::utf16_to_utf8(shown[0].text);
  }
  // Puts the real path back, so that tear-down deletes the file that was made and its entry.
  lstrcpynW(file_.path, made.c_str(), MAX_PATH);
}

TEST_F(TmpFileTest, DiskFullBoxWithoutTextsSaysSo) {
  ASSERT_EQ(TmpFileCreate(&file_), 0);
  platform::UserAgent::instance().script_answers({IDCANCEL});
  platform::set_disk_full_after(0);
  // Without an owner the box still appears, with a fixed text for both strings, and its answer
  // still counts.
  EXPECT_EQ(TmpFileWrite(&file_, "a", 1), -1);
  const auto shown = platform::UserAgent::instance().shown();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].text, u"not use message");
  EXPECT_EQ(shown[0].caption, u"not use message");
}

TEST_F(TmpFileTest, StaleCleanUpDeletesOnlyTheDriversOwnFreeWorkFiles) {
  const std::string tmp = root_.path() + "/tmp";
  fs::create_directories(tmp + "/MARLET");
  struct Case {
    const char* name;
    std::string path;  // registered
    std::string file;  // made, "" for none
    bool held;
    bool stays;
  };
  const std::string outside = MakeFile("other/ZNP1.tmp");
  const std::string linked = MakeFile("other/ZNP2.tmp");
  fs::create_symlink(linked, tmp + "/ZNP3.tmp");
  // Every entry loses its key; `stays` concerns the file alone. `path` and `file` differ where the
  // registered path leads elsewhere: tmp/MARLET/../../other/ZNP1.tmp ends at other/ZNP1.tmp, a
  // fitting name in the wrong folder.
  const Case cases[] = {
      {"free work file", tmp + "/ZNPA1.tmp", MakeFile("tmp/ZNPA1.tmp"), false, false},
      {"free work file in MARLET", tmp + "/MARLET/ZNPA2.tmp", MakeFile("tmp/MARLET/ZNPA2.tmp"),
       false, false},
      {"file gone", tmp + "/ZNPA3.tmp", "", false, false},
      {"held by another user", tmp + "/ZNPA4.tmp", MakeFile("tmp/ZNPA4.tmp"), true, true},
      {"outside the driver's folders", outside, outside, false, true},
      {"climbing out with ..", tmp + "/MARLET/../../other/ZNP1.tmp", outside, false, true},
      {"a link to elsewhere", tmp + "/ZNP3.tmp", linked, false, true},
      {"another name", tmp + "/ABC1.tmp", MakeFile("tmp/ABC1.tmp"), false, true},
      {"another extension", tmp + "/ZNPA5.dat", MakeFile("tmp/ZNPA5.dat"), false, true},
  };
  std::vector<HANDLE> holders;
  for (const Case& c : cases) {
    ASSERT_EQ(TmpFileRegister(platform::utf8_to_utf16(c.path).c_str()), 0) << c.name;
    if (c.held) {
      // Share mode 0 makes other opens fail while the handle lives, which marks the file as in
      // use.
      holders.push_back(CreateFileW(platform::utf8_to_utf16(c.file).c_str(), GENERIC_WRITE, 0,
                                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
      ASSERT_NE(holders.back(), INVALID_HANDLE_VALUE);
    }
  }
  // Two cases reach the same outside file, but by different spellings, so they still make separate
  // entries.
  ASSERT_EQ(EntryCount(), std::size(cases));
  EXPECT_EQ(TmpFileCleanStale(), 0);
  EXPECT_EQ(EntryCount(), 0u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.file.empty()) {
      EXPECT_EQ(fs::exists(c.file), c.stays);
    }
  }
  // The loop above checked the link's target; the link itself must survive too.
  EXPECT_TRUE(fs::is_symlink(tmp + "/ZNP3.tmp"));
  for (HANDLE h : holders) CloseHandle(h);
  // TmpFileInit with clean runs the same clean-up.
  const std::string again = MakeFile("tmp/ZNPB1.tmp");
  ASSERT_EQ(TmpFileRegister(platform::utf8_to_utf16(again).c_str()), 0);
  EXPECT_EQ(TmpFileInit(&file_, TRUE, nullptr), 0);
  EXPECT_FALSE(fs::exists(again));
  EXPECT_EQ(EntryCount(), 0u);
  // Without the right to change the machine's keys the clean-up cannot run.
  platform::set_administrator(false);
  EXPECT_EQ(TmpFileCleanStale(), -1);
}

}  // namespace
