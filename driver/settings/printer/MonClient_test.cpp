#include "driver/settings/printer/MonClient.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver/settings/printer/DmLib.h"
#include "platform/registry/registry_api.h"
#include "platform/system/system.h"

namespace {

// The stand-in clients built beside this test.
std::string ClientPath(const char* file) {
  // Resolved from the running executable, so the result is absolute and does not depend on the
  // working directory; a relative path would be turned down by the client's path check.
  return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / file).string();
}

// With `key` false the other two fields have no effect, because no registry value is written.
struct Installation {
  bool key;
  bool marker;          // the file the default value names exists
  const char* library;  // file name beside the test, or a missing one
};

class MonClientTest : public ::testing::Test {
 protected:
  // The extra reference taken here keeps the library's globals and the two function pointers valid
  // between a client's unload and the reading of its counts.
  void SetUp() override {
    full_ = LoadLibraryA(ClientPath("libkrtpellwatch.so").c_str());
    ASSERT_NE(full_, nullptr);
    setAnswers_ = reinterpret_cast<void (*)(int, int)>(GetProcAddress(full_, "PwqTestSetAnswers"));
    counts_ =
        reinterpret_cast<void (*)(int*, int*, void**)>(GetProcAddress(full_, "PwqTestCounts"));
    ASSERT_NE(setAnswers_, nullptr);
    ASSERT_NE(counts_, nullptr);
    // Also zeroes the counts, so each test starts with both answers at 1 and nothing counted.
    setAnswers_(1, 1);
  }
  // Clears the administrator and version overrides as well, since they are process-wide and would
  // reach the next test.
  void TearDown() override {
    FreeLibrary(full_);
    platform::set_administrator(std::nullopt);
    platform::set_system_version(std::nullopt);
  }

  void Install(const Installation& how) { InstallPath(how, ClientPath(how.library)); }
  // The old key is deleted first, so no value of an earlier case survives. The marker file is not
  // deleted: within one test a case without a marker has to come before the first case that
  // creates one.
  void InstallPath(const Installation& how, const std::string& library) {
    platform::set_administrator(true);
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Calvoro\\Harbentry\\Client\\Pellwatch");
    if (how.key) {
      HKEY key = nullptr;
      ASSERT_EQ(
          RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Calvoro\\Harbentry\\Client\\Pellwatch", 0,
                          nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
          ERROR_SUCCESS);
      const std::string marker = root_.path() + "/pellwatch.ini";
      if (how.marker) std::ofstream(marker) << "[Client]\n";
      // A null name writes the key's default value. The marker's path is stored even when the file
      // was not created, which is what the missing-marker case needs.
      SetText(key, nullptr, marker);
      SetText(key, u"PwqApi", library);
      RegCloseKey(key);
    }
    // The test's user stands for the administrator who installed the
    // client: the client's folders are theirs.
    platform::set_administrator(true);
  }
  // Widens byte by byte, which is right for ASCII paths only. The size is in bytes and includes
  // the terminating null: a text of 3 characters is stored as 8 bytes.
  static void SetText(HKEY key, const char16_t* name, const std::string& text) {
    const std::u16string wide(text.begin(), text.end());
    ASSERT_EQ(RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(wide.c_str()),
                             static_cast<DWORD>((wide.size() + 1) * sizeof(char16_t))),
              ERROR_SUCCESS);
  }
  // One leftover pointer or flag is enough to count as loaded, so a false answer proves that the
  // whole table was cleared.
  static bool Loaded() {
    const MonClientEntryPoints& e = MonClientGetEntryPoints();
    bool any = e.extendedData;
    for (FARPROC f : e.function) any = any || f != nullptr;
    return any;
  }

  platform::ScopedTestRoot root_;
  HMODULE full_ = nullptr;
  void (*setAnswers_)(int, int) = nullptr;
  void (*counts_)(int*, int*, void**) = nullptr;
};

TEST_F(MonClientTest, LoadsAnInstalledClientOnlyWhole) {
  struct Case {
    const char* what;
    Installation how;
    int initAnswer;
    bool handle;
    int status;
    // The found functions form a prefix of the lookup order: 14 means indexes 0 to 13 are set and
    // 14 to 16 are null.
    std::size_t functions;  // entry points found
  };
  const Case cases[] = {
      {"not installed", {false, false, "libkrtpellwatch.so"}, 1, false, 0, 0},
      {"marker file missing", {true, false, "libkrtpellwatch.so"}, 1, false, 0, 0},
      {"client library missing", {true, true, "libkrtnosuchclient.so"}, 1, false, 0, 0},
      {"a required function missing",
       {true, true, "libkrtpellwatch_partial.so"},
       1,
       false,
       kMonClientIncomplete,
       0},
      {"the client refuses", {true, true, "libkrtpellwatch.so"}, 0, false, 0, 0},
      {"the client answers", {true, true, "libkrtpellwatch.so"}, 1, true, 0, 17},
      {"a client with the required functions only",
       {true, true, "libkrtpellwatch_required.so"},
       1,
       true,
       0,
       14},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install(c.how);
    setAnswers_(c.initAnswer, 7);
    // A value no case expects, so a status of 0 shows that the call really wrote it.
    int status = 12345;
    HANDLE handle = MonClientAddRef(0, &status);
    EXPECT_EQ(handle != nullptr, c.handle);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(Loaded(), c.handle);
    if (handle == nullptr) continue;
    const MonClientEntryPoints& e = MonClientGetEntryPoints();
    for (std::size_t i = 0; i < kMonClientFunctionCount; ++i)
      EXPECT_EQ(e.function[i] != nullptr, i < c.functions) << i;
    // The extended data function is the last in the order, so its flag is true only when all 17
    // were found.
    EXPECT_EQ(e.extendedData, c.functions == kMonClientFunctionCount);
    const bool whole = c.functions == kMonClientFunctionCount;
    EXPECT_EQ(MonClientUninitialize(handle), whole ? 7 : 1);
    EXPECT_FALSE(Loaded());
    if (!whole) continue;  // the counts below are those of the whole client
    int inits = 0, uninits = 0;
    void* last = nullptr;
    counts_(&inits, &uninits, &last);
    // One each, because setting the answers at the top of the case zeroed the counts.
    EXPECT_EQ(inits, 1);
    EXPECT_EQ(uninits, 1);
    EXPECT_EQ(last, handle);
  }
}

// Two users share one loaded client, and only the second return clears the table.
TEST_F(MonClientTest, StaysLoadedWhileAnyoneUsesIt) {
  Install({true, true, "libkrtpellwatch.so"});
  HANDLE first = MonClientInitialize(0);
  HANDLE second = MonClientInitialize(0);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  // A null handle is no user: the client stays for the two that hold it.
  EXPECT_EQ(MonClientUninitialize(nullptr), 0);
  EXPECT_EQ(MonClientUninitialize(first), 1);
  EXPECT_TRUE(Loaded());
  EXPECT_EQ(MonClientUninitialize(second), 1);
  EXPECT_FALSE(Loaded());
  EXPECT_EQ(MonClientUninitialize(second), 0);  // not loaded any more
  int inits = 0, uninits = 0;
  void* last = nullptr;
  counts_(&inits, &uninits, &last);
  // Two of each: neither the null handle nor the return after unloading reached the client.
  EXPECT_EQ(inits, 2);
  EXPECT_EQ(uninits, 2);
}

// The installation stays the same for both versions, so only the platform family can explain the
// different results.
TEST_F(MonClientTest, OnlyWindowsFamiliesLookForTheClient) {
  Install({true, true, "libkrtpellwatch.so"});
  platform::set_system_version(platform::SystemVersion{3, 10, 1, VER_PLATFORM_WIN32s});
  EXPECT_EQ(MonClientInitialize(0), nullptr);
  platform::set_system_version(platform::SystemVersion{4, 10, 1, VER_PLATFORM_WIN32_WINDOWS});
  HANDLE handle = MonClientInitialize(0);
  EXPECT_NE(handle, nullptr);
  MonClientUninitialize(handle);
}

// The probe answers 1 only when the client both starts and ends with a nonzero answer, and it
// leaves nothing loaded whatever the outcome.
TEST_F(MonClientTest, ProbeStartsAndStopsTheClient) {
  struct Case {
    const char* what;
    bool installed;
    int initAnswer, uninitAnswer;
    int probe;
  };
  const Case cases[] = {
      {"the client works", true, 1, 1, 1},
      {"the client ends with 0", true, 1, 0, 0},
      {"the client refuses", true, 0, 1, 0},
      {"no client", false, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Install({c.installed, true, "libkrtpellwatch.so"});
    setAnswers_(c.initAnswer, c.uninitAnswer);
    EXPECT_EQ(DmLibProbeMonitorClient(), c.probe);
    EXPECT_FALSE(Loaded());
  }
}

// Every path but the first breaks one rule while the library behind it is a working copy, so a
// refusal comes from the path and not from the content.
TEST_F(MonClientTest, LoadsOnlyFromAFolderNobodyElseCanChange) {
  namespace fs = std::filesystem;
  const fs::path client = ClientPath("libkrtpellwatch.so");
  const fs::path trusted = fs::path(root_.path()) / "trusted";
  const fs::path open = fs::path(root_.path()) / "open";
  const fs::path other = fs::path(root_.path()) / "other";
  for (const fs::path& folder : {trusted, open, other}) {
    fs::create_directories(folder);
    // Set explicitly because the mode of a newly created folder depends on the process's umask.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
  }
  ASSERT_EQ(chmod(open.c_str(), 0777), 0);
  fs::copy_file(client, trusted / "client.so");
  fs::copy_file(client, open / "client.so");
  fs::copy_file(client, other / "client.so");
  fs::copy_file(client, trusted / "shared.so");
  ASSERT_EQ(chmod((trusted / "shared.so").c_str(), 0775), 0);
  fs::create_symlink(other / "client.so", trusted / "link.so");

  struct Case {
    const char* what;
    std::string path;
    bool loads;
  };
  // The dot-folder path leads to the same file as the first case; only its spelling differs.
  std::vector<Case> cases = {
      {"a copy in a trusted folder", (trusted / "client.so").string(), true},
      {"a relative path", "libkrtpellwatch.so", false},
      {"a path through a dot folder", (trusted / ".." / "trusted" / "client.so").string(), false},
      {"a link out of its folder", (trusted / "link.so").string(), false},
      {"a world-writable folder", (open / "client.so").string(), false},
      {"a file others may write", (trusted / "shared.so").string(), false},
      {"a folder", trusted.string(), false},
  };
  // Giving a file to another user needs root, so this case is added only then.
  if (geteuid() == 0) {
    // A file of another user, when the test may give it away.
    fs::copy_file(client, trusted / "foreign.so");
    ASSERT_EQ(chown((trusted / "foreign.so").c_str(), 4321, 4321), 0);
    cases.push_back({"a file of another user", (trusted / "foreign.so").string(), false});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The library name in the braces is unused here; the registry receives `c.path`.
    InstallPath({true, true, "libkrtpellwatch.so"}, c.path);
    int status = 12345;
    HANDLE handle = MonClientAddRef(0, &status);
    EXPECT_EQ(handle != nullptr, c.loads);
    EXPECT_EQ(Loaded(), c.loads);
    if (handle != nullptr) {
      EXPECT_EQ(MonClientUninitialize(handle), 1);
    } else {
      // A refused path looks the same as no installed client.
      EXPECT_EQ(status, 0);
    }
    EXPECT_FALSE(Loaded());
  }
}

}  // namespace
