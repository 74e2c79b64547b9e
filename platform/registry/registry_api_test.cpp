/*
 * Exercises the registry calls end to end against real hive files under a test root. Tests look at
 * the result from three sides: through the calls themselves, by reading the hive file's bytes or
 * inode directly, and from forked child processes that share the same files. The fixture supplies
 * the root and two helpers, one that makes a key and one that reads a value as raw bytes, so
 * expected data is compared byte for byte, terminators included. The later tests build on one
 * property: a change puts a new file in the hive's place, so an unchanged inode shows that nothing
 * was written.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

// Takes an explicit length so that zero bytes and terminators inside the data survive. For UTF-16
// text the count is in bytes: u"default" is 7 characters plus the terminator, so 8 * 2 = 16.
std::string bytes_of(const void* p, std::size_t n) {
  return std::string(static_cast<const char*>(p), n);
}

// Each test gets its own instance and with it its own root_, so keys made in one test are not
// there in the next.
class Registry : public ::testing::Test {
 protected:
  // The administrator setting belongs to the process, not to the fixture, so it is put back here;
  // otherwise a test that turned it on or off would decide the access rights of the tests after
  // it. The body runs before root_ is destroyed.
  ~Registry() override { platform::set_administrator(std::nullopt); }
  // Makes the key with full access, including missing keys along the path, or opens it when it
  // exists. A failure is recorded without ending the test and answers null, so callers that go on
  // to use the key assert on it. The caller closes the handle.
  HKEY create(HKEY base, const char16_t* path) {
    HKEY k = nullptr;
    EXPECT_EQ(RegCreateKeyExW(base, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    return k;
  }
  std::string query(HKEY k, const char16_t* name, DWORD* type = nullptr) {
    DWORD size = 0;
    if (RegQueryValueExW(k, name, nullptr, type, nullptr, &size) != ERROR_SUCCESS) return "<none>";
    std::string data(size, '\0');
    EXPECT_EQ(
        RegQueryValueExW(k, name, nullptr, type, reinterpret_cast<LPBYTE>(data.data()), &size),
        ERROR_SUCCESS);
    return data;
  }
  // Both hives and their side files live under this root, at root_.path() + "/registry".
  platform::ScopedTestRoot root_;
};

TEST_F(Registry, ValuesOfEachTypeRoundTrip) {
  HKEY k = create(HKEY_CURRENT_USER, u"Software\\Tessik Calvoro\\ZN KRT Printer Driver");
  ASSERT_NE(k, nullptr);
  const char16_t text[] = u"Favorite 1";
  // Two strings with their terminators plus the closing one: the literal spells out 5 units and
  // the compiler adds a sixth, so sizeof gives 12 bytes.
  const char16_t multi[] = u"a\0bc\0";
  DWORD dword = 0x12345678;
  // The length is given because the first byte is zero; without it the string would come out
  // empty.
  std::string binary("\x00\x01\xFF\x7F", 4);
  // The data is held as raw bytes, so one loop can store and compare every type alike.
  struct Case {
    const char16_t* name;
    DWORD type;
    std::string data;
  };
  const Case cases[] = {
      {u"Text", REG_SZ, bytes_of(text, sizeof text)},
      {u"Multi", REG_MULTI_SZ, bytes_of(multi, sizeof multi)},
      {u"Number", REG_DWORD, bytes_of(&dword, 4)},
      {u"Blob", REG_BINARY, binary},
      {u"Empty", REG_BINARY, ""},
      {nullptr, REG_SZ, bytes_of(u"default", 16)},
  };
  for (const Case& c : cases)
    ASSERT_EQ(RegSetValueExW(k, c.name, 0, c.type, reinterpret_cast<const BYTE*>(c.data.data()),
                             static_cast<DWORD>(c.data.size())),
              ERROR_SUCCESS);
  RegCloseKey(k);
  // Opens the key by a path in other letter case than it was made with, so lookup must ignore case
  // at each level. The fresh handle also shows that the values do not hang on the one that set
  // them.
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\TESSIK CALVORO\\zn krt printer driver", 0,
                          KEY_READ, &k),
            ERROR_SUCCESS);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    // 99 is none of the types used here, so a call that leaves the type unset is noticed.
    DWORD type = 99;
    EXPECT_EQ(query(k, c.name, &type), c.data);
    EXPECT_EQ(type, c.type);
  }
  // The default value was stored under a null name; the empty name must reach the same one.
  EXPECT_EQ(query(k, u""), bytes_of(u"default", 16));
  EXPECT_EQ(query(k, u"NUMBER"), bytes_of(&dword, 4));
  // Size query rules.
  BYTE small[3];
  // Three bytes are too few for the 22 of "Favorite 1" (11 units with the terminator). The call
  // must refuse and put 22 into size.
  DWORD size = sizeof small;
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, nullptr, small, &size), ERROR_MORE_DATA);
  EXPECT_EQ(size, sizeof text);
  EXPECT_EQ(RegQueryValueExW(k, u"Missing", nullptr, nullptr, nullptr, &size),
            ERROR_FILE_NOT_FOUND);
  // A buffer without a size pointer gives the call no limit to write within, so it is refused as a
  // bad parameter.
  EXPECT_EQ(RegQueryValueExW(k, u"Text", nullptr, nullptr, small, nullptr),
            ERROR_INVALID_PARAMETER);
  EXPECT_EQ(RegSetValueExW(k, u"x", 0, REG_SZ, reinterpret_cast<const BYTE*>(text), 4),
            ERROR_ACCESS_DENIED);  // opened for reading
  RegCloseKey(k);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Nobody", 0, KEY_READ, &k),
            ERROR_FILE_NOT_FOUND);
}

TEST_F(Registry, EnumerationListsEverySubkeyAndValueOnce) {
  HKEY k = create(HKEY_CURRENT_USER, u"Enum");
  // The names mix upper and lower case and a non-Latin script, and are made out of order, so the
  // order checked below can't come from the order of creation.
  const char16_t* keys[] = {u"Zeta", u"alpha", u"Beta", u"\u30C6\u30B9\u30C8", u"gamma"};
  for (const char16_t* name : keys) {
    HKEY s = create(k, name);
    RegCloseKey(s);
  }
  HKEY again = create(k, u"ALPHA");  // exists already: no second entry
  RegCloseKey(again);
  for (int i = 0; i < 20; ++i) {
    std::u16string name = u"v" + platform::utf8_to_utf16(std::to_string(i));
    DWORD v = static_cast<DWORD>(i);
    ASSERT_EQ(RegSetValueExW(k, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
              ERROR_SUCCESS);
  }
  std::vector<std::u16string> seen;
  for (DWORD i = 0;; ++i) {
    WCHAR name[256];
    // The size is both input and output, so it must be set back to the full buffer on each turn;
    // otherwise the previous name's length would become the limit for the next.
    DWORD n = 256;
    LSTATUS e = RegEnumKeyExW(k, i, name, &n, nullptr, nullptr, nullptr, nullptr);
    if (e == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(e, ERROR_SUCCESS);
    seen.emplace_back(name, n);
  }
  // Order ignores case: by plain character codes "Beta" and "Zeta" would come before "alpha". The
  // Japanese name sorts after the Latin ones.
  EXPECT_EQ(seen, (std::vector<std::u16string>{u"alpha", u"Beta", u"gamma", u"Zeta",
                                               u"\u30C6\u30B9\u30C8"}));
  std::set<std::u16string> values;
  for (DWORD i = 0;; ++i) {
    WCHAR name[16];
    // Both sizes are set anew on each turn, since the call overwrites them.
    DWORD n = 16, type = 0, value = 0, size = 4;
    LSTATUS e =
        RegEnumValueW(k, i, name, &n, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    if (e == ERROR_NO_MORE_ITEMS) break;
    ASSERT_EQ(e, ERROR_SUCCESS);
    EXPECT_EQ(type, REG_DWORD);
    // Value number i was stored under the name "v" plus i, so the name rebuilt from the data must
    // equal the name returned. This catches a name paired with another value's data.
    EXPECT_EQ(std::u16string(u"v") + platform::utf8_to_utf16(std::to_string(value)),
              std::u16string(name, n));
    // The set is filled from the buffer as a terminated string, so the terminator must be written
    // too; a repeated name makes insert answer false.
    EXPECT_TRUE(values.insert(name).second);
  }
  EXPECT_EQ(values.size(), 20u);
  WCHAR tiny[2];
  DWORD n = 2;
  // Index 0 is "alpha", which needs 6 units with its terminator; the buffer has 2.
  EXPECT_EQ(RegEnumKeyExW(k, 0, tiny, &n, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
  DWORD sub = 0, count = 0;
  EXPECT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, &sub, nullptr, nullptr, &count, nullptr,
                             nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // Five and not six: creating "ALPHA" opened the existing "alpha".
  EXPECT_EQ(sub, 5u);
  EXPECT_EQ(count, 20u);
  RegCloseKey(k);
}

TEST_F(Registry, MachineWritesNeedAnAdministrator) {
  // The key and its value have to be in place before the rights are taken away, so that the
  // refusals below meet something that exists.
  platform::set_administrator(true);
  HKEY k = create(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon");
  ASSERT_EQ(
      RegSetValueExW(k, u"DefaultUserName", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"Owner"), 12),
      ERROR_SUCCESS);
  RegCloseKey(k);
  std::string hive = root_.path() + "/registry/HKLM.hive";
  // The exact bytes of the hive before the refused calls; comparing them at the end shows that
  // none of those calls changed the file.
  std::string before;
  ASSERT_EQ(platform::read_file(hive, &before), ERROR_SUCCESS);

  platform::set_administrator(false);
  HKEY w = nullptr;
  EXPECT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\New", 0, nullptr, 0, KEY_ALL_ACCESS,
                            nullptr, &w, nullptr),
            ERROR_ACCESS_DENIED);
  // A refused create must leave the caller's handle as it was, here null.
  EXPECT_EQ(w, nullptr);
  EXPECT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE", 0, KEY_WRITE, &w), ERROR_ACCESS_DENIED);
  // The predefined handle is used directly, without an open that could have refused the access
  // first, so the set call has to check the rights itself.
  EXPECT_EQ(
      RegSetValueExW(HKEY_LOCAL_MACHINE, u"x", 0, REG_SZ, reinterpret_cast<const BYTE*>(u"x"), 4),
      ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegDeleteKeyW(HKEY_LOCAL_MACHINE,
                          u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon"),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(RegSetValueW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\X", REG_SZ, u"v", 0), ERROR_ACCESS_DENIED);
  // Reading still works.
  ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE,
                          u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                          KEY_READ | KEY_WOW64_32KEY, &k),
            ERROR_SUCCESS);
  EXPECT_EQ(query(k, u"DefaultUserName"), bytes_of(u"Owner", 12));
  char ansi[16];
  DWORD size = sizeof ansi, type = 0;
  EXPECT_EQ(
      RegQueryValueExA(k, "DefaultUserName", nullptr, &type, reinterpret_cast<BYTE*>(ansi), &size),
      ERROR_SUCCESS);
  // The size is counted in ANSI bytes: 5 letters and a terminator, against 12 bytes for the same
  // text in UTF-16.
  EXPECT_EQ(size, 6u);
  EXPECT_STREQ(ansi, "Owner");
  EXPECT_EQ(RegDeleteValueW(k, u"DefaultUserName"), ERROR_ACCESS_DENIED);
  RegCloseKey(k);
  std::string after;
  ASSERT_EQ(platform::read_file(hive, &after), ERROR_SUCCESS);
  EXPECT_EQ(before, after);
}

TEST_F(Registry, DeletingKeysAndValues) {
  // One call makes all three levels, and k stays open on the lowest, b, so that it can be used
  // after b has been deleted.
  HKEY k = create(HKEY_CURRENT_USER, u"TempFile\\a\\b");
  HKEY a = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"TempFile\\a", 0, KEY_ALL_ACCESS, &a), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"TempFile\\a"), ERROR_ACCESS_DENIED);  // has a subkey
  EXPECT_EQ(RegDeleteKeyW(a, u"b"), ERROR_SUCCESS);
  EXPECT_EQ(RegDeleteKeyW(a, u"b"), ERROR_FILE_NOT_FOUND);
  // k still names the deleted key. It must report the deletion, not a missing default value or a
  // success.
  EXPECT_EQ(RegQueryValueExW(k, nullptr, nullptr, nullptr, nullptr, nullptr), ERROR_KEY_DELETED);
  // Only the backslash separates keys, so this makes "c:" below TempFile and "x.tmp" below that.
  // The size argument is 0, yet the whole text is stored with its terminator: 5 units, 10 bytes.
  ASSERT_EQ(RegSetValueW(HKEY_CURRENT_USER, u"TempFile\\c:\\x.tmp", REG_SZ, u"path", 0),
            ERROR_SUCCESS);
  HKEY c = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"TempFile\\c:\\x.tmp", 0, KEY_READ, &c),
            ERROR_SUCCESS);
  EXPECT_EQ(query(c, nullptr), bytes_of(u"path", 10));
  RegCloseKey(c);
  EXPECT_EQ(RegDeleteValueW(a, u"none"), ERROR_FILE_NOT_FOUND);
  RegCloseKey(a);
  RegCloseKey(k);
  // The first close ended the handle, so a second one must be told apart from a valid close.
  EXPECT_EQ(RegCloseKey(k), ERROR_INVALID_HANDLE);
}

// RegSetValueW makes the missing keys of its path and sets the default value;
// setting the same text again leaves the stored hive as it is.
TEST_F(Registry, SetValueMakesThePathAndKeepsAnUnchangedHive) {
  ASSERT_EQ(RegSetValueW(HKEY_CURRENT_USER, u"A\\B\\C", REG_SZ, u"first", 0), ERROR_SUCCESS);
  HKEY c = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"A\\B\\C", 0, KEY_READ, &c), ERROR_SUCCESS);
  DWORD type = 0;
  EXPECT_EQ(query(c, nullptr, &type), bytes_of(u"first", 12));
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  const std::string hive = root_.path() + "/registry/HKCU.hive";
  struct stat before {};
  ASSERT_EQ(::stat(hive.c_str(), &before), 0);
  EXPECT_EQ(RegSetValueW(HKEY_CURRENT_USER, u"A\\B\\C", REG_SZ, u"first", 0), ERROR_SUCCESS);
  struct stat after {};
  ASSERT_EQ(::stat(hive.c_str(), &after), 0);
  // A rewrite would have put a new file, with a new inode, in the hive's place.
  EXPECT_EQ(before.st_ino, after.st_ino);
  // Through a key opened for reading: a subkey is made for setting, the key
  // itself may not be set.
  EXPECT_EQ(RegSetValueW(c, u"D", REG_SZ, u"second", 0), ERROR_SUCCESS);
  EXPECT_EQ(RegSetValueW(c, nullptr, REG_SZ, u"third", 0), ERROR_ACCESS_DENIED);
  // The refused set on c must have left its default value alone, although the set on its subkey D
  // just before went through.
  EXPECT_EQ(query(c, nullptr), bytes_of(u"first", 12));
  HKEY d = nullptr;
  ASSERT_EQ(RegOpenKeyExW(c, u"D", 0, KEY_READ, &d), ERROR_SUCCESS);
  EXPECT_EQ(query(d, nullptr), bytes_of(u"second", 14));
  // RegSetValueW takes text only, so any other type than REG_SZ is tested here by REG_DWORD and
  // refused.
  EXPECT_EQ(RegSetValueW(c, u"D", REG_DWORD, u"x", 0), ERROR_INVALID_PARAMETER);
  RegCloseKey(d);
  RegCloseKey(c);
}

TEST_F(Registry, KeyNamesNeverBecomePaths) {
  // Each name would mean something as a file path: a parent folder, a climb out of the root, a
  // drive, a wildcard. None holds a backslash, so each one makes a single key.
  const char16_t* names[] = {u"..", u"../../../../etc", u"a/b", u"C:", u"/", u"*?<>|\""};
  for (const char16_t* name : names) {
    SCOPED_TRACE(platform::utf16_to_utf8(name));
    HKEY k = create(HKEY_CURRENT_USER, name);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(RegSetValueW(k, nullptr, REG_SZ, name, 0), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  std::vector<std::string> files;
  // Walks the whole root, so a stray file or folder at any depth would show. The list is sorted
  // because directory order is not defined.
  for (const auto& e : std::filesystem::recursive_directory_iterator(root_.path()))
    files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"HKCU.hive", "HKCU.hive.lock", "registry"}));
}

TEST_F(Registry, DamagedHiveIsReportedAndKept) {
  HKEY k = create(HKEY_CURRENT_USER, u"K");
  RegCloseKey(k);
  std::string hive = root_.path() + "/registry/HKCU.hive";
  // This hive was made by this process alone, so there is no disk copy to fall back on, unlike in
  // DamagedHiveIsReadFromItsDiskCopy.
  ASSERT_EQ(platform::write_file_atomic(hive, "KRTHIVE1\x05"), ERROR_SUCCESS);
  EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"K", 0, KEY_READ, &k), ERROR_FILE_INVALID);
  // Creating must fail too. Starting from an empty tree would replace the damaged file and lose
  // whatever could still be recovered from it.
  EXPECT_EQ(RegCreateKeyW(HKEY_CURRENT_USER, u"L", &k), ERROR_FILE_INVALID);
  std::string now;
  platform::read_file(hive, &now);
  EXPECT_EQ(now, std::string("KRTHIVE1\x05"));
}

// Runs `f` in a child process and answers its exit code.
template <typename F>
int in_child(F f) {
  // The child leaves through _exit, which skips exit handlers and static destructors inherited
  // from the parent. What the parent reads afterwards was therefore stored by the calls
  // themselves. A child ended by a signal answers -1, which matches none of the expected codes.
  pid_t pid = ::fork();
  if (pid == 0) _exit(f());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Registry, ValuesRoundTripBetweenProcessesAndNoWriteIsLost) {
  EXPECT_EQ(in_child([] {
              HKEY k = nullptr;
              // Each step has its own exit code, so a failure tells which call went wrong.
              if (RegCreateKeyW(HKEY_CURRENT_USER, u"Shared", &k) != ERROR_SUCCESS) return 1;
              DWORD v = 4711;
              return RegSetValueExW(k, u"FromChild", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v),
                                    4) == ERROR_SUCCESS
                         ? 0
                         : 2;
            }),
            0);
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Shared", 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  DWORD v = 0;
  EXPECT_EQ(query(k, u"FromChild"), bytes_of(&(v = 4711), 4));
  // Two writer processes at once: every value of both arrives.
  constexpr int kEach = 40;
  // Both children change the same hive through separate opens. Each change has to read the latest
  // tree, alter it and store it as one step; if two overlapped, the later store would drop the
  // other's value.
  pid_t pids[2];
  for (int p = 0; p < 2; ++p) {
    pids[p] = ::fork();
    if (pids[p] == 0) {
      HKEY key = nullptr;
      if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Shared", 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS)
        _exit(1);
      for (int i = 0; i < kEach; ++i) {
        // The process number is part of the name (p0_0 to p0_39, p1_0 to p1_39), so the writers
        // never set the same value and a lost one shows in the count.
        std::u16string name =
            platform::utf8_to_utf16("p" + std::to_string(p) + "_" + std::to_string(i));
        DWORD value = static_cast<DWORD>(i);
        if (RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<BYTE*>(&value), 4) !=
            ERROR_SUCCESS)
          _exit(2);
      }
      _exit(0);
    }
  }
  for (pid_t pid : pids) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  DWORD count = 0;
  ASSERT_EQ(RegQueryInfoKeyW(k, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                             nullptr, nullptr, nullptr, nullptr),
            ERROR_SUCCESS);
  // FromChild plus 40 values from each of two writers: 81.
  EXPECT_EQ(count, 1u + 2 * kEach);
  RegCloseKey(k);
}

// A hive left damaged (empty, cut short, foreign), as a crash of the machine
// before the page cache wrote it back may leave it, is read from the copy
// last known to be on the disk: the hive another process left, kept at the
// first change made here. A change then starts from the copy and replaces
// the damaged file; the copy stays as it was.
TEST_F(Registry, DamagedHiveIsReadFromItsDiskCopy) {
  const std::string hive = root_.path() + "/registry/HKCU.hive";
  // The hive has to come from another process, since the copy is taken of what this process finds
  // before its first change.
  ASSERT_EQ(in_child([] {
              HKEY k = nullptr;
              return RegCreateKeyW(HKEY_CURRENT_USER, u"Kept", &k) == ERROR_SUCCESS ? 0 : 1;
            }),
            0);
  // The first change here keeps the copy, without Later in it. The second, Latest, must not renew
  // it, which is why Later is still expected to be absent below.
  RegCloseKey(create(HKEY_CURRENT_USER, u"Later"));
  RegCloseKey(create(HKEY_CURRENT_USER, u"Latest"));
  std::string copy;
  ASSERT_EQ(platform::read_file(hive + ".~disk", &copy), ERROR_SUCCESS);
  auto kept = platform::parse_hive(copy);
  ASSERT_NE(kept, nullptr);
  EXPECT_NE(kept->find(u"Kept"), nullptr);
  EXPECT_EQ(kept->find(u"Later"), nullptr);
  // The second one gives its length of 9 to match the hive's opening bytes cut short; the empty
  // string and the foreign text cover the other two kinds of damage.
  const std::string damages[] = {std::string(), std::string("KRTHIVE1\x05", 9),
                                 std::string("not a hive")};
  for (const std::string& damage : damages) {
    SCOPED_TRACE(damage.size());
    ASSERT_EQ(platform::write_file_atomic(hive, damage), ERROR_SUCCESS);
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Kept", 0, KEY_READ, &k), ERROR_SUCCESS);
    RegCloseKey(k);
    // Later was made after the copy was kept, so it is gone once the hive itself can't be read.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Later", 0, KEY_READ, &k), ERROR_FILE_NOT_FOUND);
    // The first change after the damage: it must take the tree from the copy, add New and store
    // the result as a readable hive.
    RegCloseKey(create(HKEY_CURRENT_USER, u"New"));
    std::string now;
    ASSERT_EQ(platform::read_file(hive, &now), ERROR_SUCCESS);
    auto tree = platform::parse_hive(now);
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(tree->find(u"Kept"), nullptr);
    EXPECT_NE(tree->find(u"New"), nullptr);
    EXPECT_EQ(tree->find(u"Later"), nullptr);
    std::string after;
    ASSERT_EQ(platform::read_file(hive + ".~disk", &after), ERROR_SUCCESS);
    // If the copy were replaced by the repaired hive, it would hold New, and the next round would
    // no longer start from the same state.
    EXPECT_EQ(after, copy);
    // Deleting shows that the repaired hive takes further changes as well.
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u"New"), ERROR_SUCCESS);
  }
  // The replacements left no other file beside the hive.
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(root_.path() + "/registry"))
    files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"HKCU.hive", "HKCU.hive.lock", "HKCU.hive.~disk"}));
}

TEST_F(Registry, ChangesMadeByOthersAreSeenByReadsAndWrites) {
  HKEY k = create(HKEY_CURRENT_USER, u"Turns");
  DWORD v = 1;
  ASSERT_EQ(RegSetValueExW(k, u"Parent1", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4),
            ERROR_SUCCESS);
  // Reads the value back before the child runs, so this process has seen the old state and can't
  // pass by loading the hive for the first time later.
  ASSERT_EQ(query(k, u"Parent1"), bytes_of(&v, 4));
  // The child changes the file this process has just read and written.
  EXPECT_EQ(
      in_child([] {
        HKEY c = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Turns", 0, KEY_ALL_ACCESS, &c) != ERROR_SUCCESS)
          return 1;
        DWORD w = 2;
        if (RegSetValueExW(c, u"Child", 0, REG_DWORD, reinterpret_cast<BYTE*>(&w), 4) !=
            ERROR_SUCCESS)
          return 2;
        w = 9;
        return RegSetValueExW(c, u"Parent1", 0, REG_DWORD, reinterpret_cast<BYTE*>(&w), 4) ==
                       ERROR_SUCCESS
                   ? 0
                   : 3;
      }),
      0);
  // The child changed 1 to 9, so a tree remembered from the read above would give the wrong
  // answer. The assignment inside the argument sets v to the expected number and passes its
  // address.
  EXPECT_EQ(query(k, u"Parent1"), bytes_of(&(v = 9), 4));
  // A change made now keeps the child's values.
  ASSERT_EQ(RegSetValueExW(k, u"Parent2", 0, REG_DWORD, reinterpret_cast<BYTE*>(&(v = 3)), 4),
            ERROR_SUCCESS);
  // A third process counts what is really stored: Parent1, Child and Parent2. Storing from an
  // outdated tree would have dropped Child and left 2. The count serves as the exit code, and 1
  // stands for a failed open.
  ASSERT_EQ(in_child([] {
              HKEY c = nullptr;
              if (RegOpenKeyExW(HKEY_CURRENT_USER, u"Turns", 0, KEY_READ, &c) != ERROR_SUCCESS)
                return 1;
              DWORD count = 0;
              RegQueryInfoKeyW(c, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count,
                               nullptr, nullptr, nullptr, nullptr);
              return static_cast<int>(count);
            }),
            3);
  EXPECT_EQ(query(k, u"Child"), bytes_of(&(v = 2), 4));
  RegCloseKey(k);
}

TEST_F(Registry, SettingAValueToWhatItHoldsLeavesTheFile) {
  HKEY k = create(HKEY_CURRENT_USER, u"Same");
  DWORD v = 5;
  ASSERT_EQ(RegSetValueExW(k, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  const std::string hive = root_.path() + "/registry/HKCU.hive";
  // Looks the file up by path on each call, so it answers the inode of whichever file is the hive
  // at that moment.
  auto inode = [&] {
    struct stat st {};
    ::stat(hive.c_str(), &st);
    return st.st_ino;
  };
  // The rows depend on their order, as each compares with what the row before left: 5 over 5
  // writes nothing, 6 over 5 writes, 6 over 6 does not, and the same bytes as REG_BINARY write
  // again because the type differs.
  struct Case {
    const char* what;
    DWORD type;
    DWORD value;
    bool rewrites;
  } cases[] = {
      {"same type and bytes", REG_DWORD, 5, false},
      {"other bytes", REG_DWORD, 6, true},
      {"same bytes again", REG_DWORD, 6, false},
      {"other type, same bytes", REG_BINARY, 6, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Taken anew for each row, so only the effect of the next set is measured.
    const auto before = inode();
    // Sets "v" where the value was made as "V": the comparison with the held value must find it
    // whatever the case, and no second value may appear.
    ASSERT_EQ(RegSetValueExW(k, u"v", 0, c.type, reinterpret_cast<const BYTE*>(&c.value), 4),
              ERROR_SUCCESS);
    EXPECT_EQ(inode() != before, c.rewrites);
    DWORD type = 0;
    EXPECT_EQ(query(k, u"V", &type), bytes_of(&c.value, 4));
    EXPECT_EQ(type, c.type);
  }
  RegCloseKey(k);
}

TEST_F(Registry, FlushAnswersLikeTheOtherCalls) {
  // Nothing stored yet: there is nothing to bring to the disk.
  EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(HKEY_LOCAL_MACHINE), ERROR_SUCCESS);
  HKEY k = create(HKEY_CURRENT_USER, u"Flushed");
  DWORD v = 77;
  ASSERT_EQ(RegSetValueExW(k, u"V", 0, REG_DWORD, reinterpret_cast<BYTE*>(&v), 4), ERROR_SUCCESS);
  const std::string hive = root_.path() + "/registry/HKCU.hive";
  // Flushing may push the hive to the disk but not alter its contents, so the bytes are compared
  // across both calls.
  std::string before;
  ASSERT_EQ(platform::read_file(hive, &before), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(k), ERROR_SUCCESS);
  EXPECT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
  std::string after;
  ASSERT_EQ(platform::read_file(hive, &after), ERROR_SUCCESS);
  EXPECT_EQ(after, before);
  EXPECT_EQ(query(k, u"V"), bytes_of(&v, 4));
  RegCloseKey(k);
  // A closed handle, a null one and a predefined root without a hive of its own all answer the
  // same error.
  EXPECT_EQ(RegFlushKey(k), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegFlushKey(nullptr), ERROR_INVALID_HANDLE);
  EXPECT_EQ(RegFlushKey(HKEY_USERS), ERROR_INVALID_HANDLE);
}

// A writer killed at any point leaves a hive that opens and holds a state
// some moment of the writer had: subkeys K0..Kn without a gap, and a blob
// whose bytes all carry n or n - 1 (the kill may fall between the two).
TEST_F(Registry, WriterKilledMidwayLeavesAConsistentHive) {
  constexpr std::size_t kBlob = 4096;
  // Microseconds between the child's signal and the kill, varied so that the kill falls at
  // different points of a write.
  const int delays_us[] = {0, 1500, 4000};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // Each round has its own key, so subkeys left by earlier rounds don't enter the count.
    const std::u16string base = platform::utf8_to_utf16("Crash" + std::to_string(round));
    // Lets the child report that it has done enough work; without it the kill could come before
    // anything was stored.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      ::close(ready[0]);
      HKEY key = nullptr;
      if (RegCreateKeyW(HKEY_CURRENT_USER, base.c_str(), &key) != ERROR_SUCCESS) _exit(1);
      // Runs until killed. The subkey is made before the blob is set, and the check on n at the
      // end rests on that order.
      for (unsigned i = 0;; ++i) {
        HKEY sub = nullptr;
        std::u16string name = platform::utf8_to_utf16("K" + std::to_string(i));
        if (RegCreateKeyW(key, name.c_str(), &sub) != ERROR_SUCCESS) _exit(2);
        RegCloseKey(sub);
        // Every byte carries the low 8 bits of i, and the first 4 bytes then hold i in full, as
        // the fill alone repeats after 256. For i = 300 the fill is 300 - 256 = 44, while the
        // counter still says 300.
        std::string blob(kBlob, static_cast<char>(i & 0xFF));
        std::memcpy(blob.data(), &i, 4);
        if (RegSetValueExW(key, u"Blob", 0, REG_BINARY, reinterpret_cast<const BYTE*>(blob.data()),
                           kBlob) != ERROR_SUCCESS)
          _exit(3);
        // Sent once, after K0 to K100 and the blob for 100 are stored, so the parent may count on
        // more than 100 subkeys.
        if (i == 100 && ::write(ready[1], "r", 1) != 1) _exit(4);
      }
    }
    ::close(ready[1]);
    char c = 0;
    // The parent has closed its own write end, so if the child stops early this read answers 0 and
    // the test fails instead of waiting forever.
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ::close(ready[0]);
    ::usleep(static_cast<useconds_t>(delays_us[round]));
    ASSERT_EQ(::kill(pid, SIGKILL), 0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Kill also succeeds on a child that has already exited but was not yet waited for, so this
    // confirms that the writer was still at work and had not left with an error code.
    ASSERT_TRUE(WIFSIGNALED(status));

    std::string bytes;
    // The file is parsed directly because opening a key could be answered from the disk copy and
    // hide a damaged hive.
    ASSERT_EQ(platform::read_file(root_.path() + "/registry/HKCU.hive", &bytes), ERROR_SUCCESS);
    ASSERT_NE(platform::parse_hive(bytes), nullptr);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, base.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
    DWORD subkeys = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, &subkeys, nullptr, nullptr, nullptr,
                               nullptr, nullptr, nullptr, nullptr),
              ERROR_SUCCESS);
    ASSERT_GT(subkeys, 100u);
    // The names run from K0 without a gap, so opening as many as were counted proves that no
    // earlier subkey was lost.
    for (DWORD i = 0; i < subkeys; ++i) {
      HKEY sub = nullptr;
      std::u16string name = platform::utf8_to_utf16("K" + std::to_string(i));
      ASSERT_EQ(RegOpenKeyExW(key, name.c_str(), 0, KEY_READ, &sub), ERROR_SUCCESS) << i;
      RegCloseKey(sub);
    }
    std::string blob = query(key, u"Blob");
    ASSERT_EQ(blob.size(), kBlob);
    unsigned n = 0;
    std::memcpy(&n, blob.data(), 4);
    // With K0 to K120 there are 121 subkeys. A kill after the blob was set leaves n = 120, so n +
    // 1 matches; a kill between the two calls leaves n = 119, so n + 2 does.
    EXPECT_TRUE(n + 1 == subkeys || n + 2 == subkeys) << n << " " << subkeys;
    // Past the 4 counter bytes each byte must be the fill that belongs to n; another one would
    // mean a blob mixed from two writes.
    EXPECT_EQ(blob.find_first_not_of(static_cast<char>(n & 0xFF), 4), std::string::npos);
    RegCloseKey(key);
  }
}

}  // namespace
