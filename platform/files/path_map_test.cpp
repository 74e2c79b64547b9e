#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/files/files.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

struct Case {
  std::u16string path;
  std::string expected;  // "" = refused
};

template <std::size_t N>
void ExpectResolutions(const Case (&cases)[N]) {
  for (const Case& c : cases) {
    SCOPED_TRACE(platform::utf16_to_utf8(c.path));
    std::string out;
    DWORD e = platform::resolve_path(std::u16string_view(c.path), &out);
    if (c.expected.empty()) {
      EXPECT_EQ(e, ERROR_ACCESS_DENIED);
    } else {
      EXPECT_EQ(e, ERROR_SUCCESS);
      EXPECT_EQ(out, c.expected);
    }
  }
}

TEST(PathMap, MapsDrivesAndSeparatorsUnderTheRoot) {
  platform::ScopedTestRoot root;
  const std::string r = root.path();
  const Case cases[] = {
      {u"C:\\x\\y.txt", r + "/c/x/y.txt"},
      {u"c:/x/./y.txt", r + "/c/x/y.txt"},
      {u"D:\\a\\..\\b", r + "/d/b"},
      {platform::utf8_to_utf16(r) + u"\\tmp\\MARLET\\f", r + "/tmp/MARLET/f"},
      {platform::utf8_to_utf16(r) + u"/tmp//f", r + "/tmp/f"},
      {u"C:\\..\\..\\etc\\passwd", ""},
      {u"C:\\x\\..\\..\\..\\", ""},
      {platform::utf8_to_utf16(r) + u"/../outside", ""},
      {u"/etc/passwd", ""},
      {u"\\etc\\passwd", ""},
  };
  ExpectResolutions(cases);
}

TEST(PathMap, ExistingNamesMatchWithoutCase) {
  platform::ScopedTestRoot root;
  ASSERT_TRUE(platform::make_directories(root.path() + "/tmp/MARLET"));
  std::string out;
  ASSERT_EQ(platform::resolve_path(platform::utf8_to_utf16(root.path()) + u"\\TMP\\Marlet\\new.ini",
                                   &out),
            ERROR_SUCCESS);
  EXPECT_EQ(out, root.path() + "/tmp/MARLET/new.ini");
}

TEST(PathMap, SymbolicLinksMayNotLeadOut) {
  platform::ScopedTestRoot outside;  // a folder beside the root, not allowed
  const std::string target = outside.path() + "/made";
  platform::ScopedTestRoot root;
  const std::string r = root.path();
  const std::u16string w = platform::utf8_to_utf16(r);
  ASSERT_TRUE(platform::make_directories(r + "/a/b"));
  ASSERT_TRUE(platform::make_directories(r + "/inside"));
  ASSERT_EQ(::symlink("/etc", (r + "/escape").c_str()), 0);
  ASSERT_EQ(::symlink("/etc", (r + "/a/b/deep").c_str()), 0);
  ASSERT_EQ(::symlink("../..", (r + "/a/b/up").c_str()), 0);
  ASSERT_EQ(::symlink("../../..", (r + "/a/b/over").c_str()), 0);
  ASSERT_EQ(::symlink((r + "/inside").c_str(), (r + "/a/in").c_str()), 0);
  ASSERT_EQ(::symlink(target.c_str(), (r + "/dangling").c_str()), 0);
  ASSERT_EQ(::symlink("loop", (r + "/loop").c_str()), 0);
  const Case cases[] = {
      {w + u"/escape/passwd", ""},
      {w + u"/a/b/deep/passwd", ""},
      {w + u"/a/b/deep/no/such", ""},
      {w + u"/a/b/over/etc", ""},
      {w + u"/dangling", ""},
      {w + u"/dangling/f", ""},
      {w + u"/loop/f", ""},
      {w + u"/a/b/up/inside/f", r + "/a/b/up/inside/f"},
      {w + u"/a/in/f", r + "/a/in/f"},
      {w + u"/a/b/new/f", r + "/a/b/new/f"},
  };
  // Twice: the second round resolves with what the first kept of the root.
  for (int round = 0; round < 2; ++round) ExpectResolutions(cases);
  // A folder replaced by a link after it was resolved is checked anew.
  std::string out;
  ASSERT_EQ(platform::resolve_path(w + u"/inside/passwd", &out), ERROR_SUCCESS);
  ASSERT_EQ(::rmdir((r + "/inside").c_str()), 0);
  ASSERT_EQ(::symlink("/etc", (r + "/inside").c_str()), 0);
  EXPECT_EQ(platform::resolve_path(w + u"/inside/passwd", &out), ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetFileAttributesW((w + u"/escape/passwd").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
  HANDLE h =
      CreateFileW((w + u"/dangling").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  EXPECT_NE(::access(target.c_str(), F_OK), 0);
}

TEST(PathMap, AllowedFoldersAreReachable) {
  platform::ScopedTestRoot root;
  platform::ScopedTestRoot other;  // a second folder outside the first root
  std::string folder = other.path();
  platform::set_system_root(root.path());
  std::string out;
  std::u16string inside = platform::utf8_to_utf16(folder) + u"/data.ddd";
  EXPECT_EQ(platform::resolve_path(std::u16string_view(inside), &out), ERROR_ACCESS_DENIED);
  platform::allow_folder(folder);
  EXPECT_EQ(platform::resolve_path(std::u16string_view(inside), &out), ERROR_SUCCESS);
  EXPECT_EQ(out, folder + "/data.ddd");

  // A folder allowed through a link before its target exists: once the
  // target is there, allowing it again lets in the target's own path too.
  const std::string link = folder + "/link", target = folder + "-target";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  platform::allow_folder(link);
  const std::u16string direct = platform::utf8_to_utf16(target) + u"/f";
  EXPECT_EQ(platform::resolve_path(std::u16string_view(direct), &out), ERROR_ACCESS_DENIED);
  ASSERT_TRUE(platform::make_directories(target));
  for (int i = 0; i < 2; ++i) platform::allow_folder(link);
  EXPECT_EQ(platform::resolve_path(std::u16string_view(direct), &out), ERROR_SUCCESS);
  platform::remove_tree(target);
}

// The file-system drive while a test runs, and the current folder it
// changed; both come back on every way out.
class ScopedFileSystemDrive {
 public:
  ScopedFileSystemDrive() {
    platform::map_file_system_drive(true);
    char cwd[PATH_MAX];
    if (::getcwd(cwd, sizeof cwd) != nullptr) cwd_ = cwd;
  }
  ~ScopedFileSystemDrive() {
    platform::map_file_system_drive(false);
    if (!cwd_.empty()) {
      const int back = ::chdir(cwd_.c_str());
      static_cast<void>(back);
    }
  }
  ScopedFileSystemDrive(const ScopedFileSystemDrive&) = delete;
  ScopedFileSystemDrive& operator=(const ScopedFileSystemDrive&) = delete;

 private:
  std::string cwd_;
};

std::string Real(const std::string& path) {
  char buf[PATH_MAX];
  return ::realpath(path.c_str(), buf) != nullptr ? std::string(buf) : std::string();
}

// Unmapped, Z: is one more drive under the root and POSIX paths outside the
// root are refused; mapped, Z: and POSIX paths reach the whole file system
// with names taken exactly as spelled outside the root (without case within
// it), while the other drives stay confined.
TEST(PathMap, FileSystemDriveReachesEverythingOnlyWhereMapped) {
  platform::ScopedTestRoot home;  // the user's folder, outside the root
  const std::string h = Real(home.path());
  ASSERT_FALSE(h.empty());
  ASSERT_TRUE(platform::make_directories(h + "/docs"));
  std::ofstream(h + "/docs/Page.tif") << "x";
  platform::ScopedTestRoot root;
  const std::string r = root.path();
  ASSERT_TRUE(platform::make_directories(r + "/tmp/MARLET"));
  std::u16string wh = platform::utf8_to_utf16(h);
  std::u16string drive_h = u"Z:" + wh;
  for (char16_t& c : drive_h)
    if (c == u'/') c = u'\\';
  ASSERT_FALSE(platform::file_system_drive_mapped());
  const Case unmapped[] = {
      {drive_h + u"\\docs\\Page.tif", r + "/z" + h + "/docs/Page.tif"},
      {wh + u"/docs/Page.tif", ""},
      {u"/etc/passwd", ""},
  };
  ExpectResolutions(unmapped);
  {
    ScopedFileSystemDrive mapped;
    ASSERT_EQ(::chdir(h.c_str()), 0);
    const Case cases[] = {
        {drive_h + u"\\docs\\Page.tif", h + "/docs/Page.tif"},
        {u"z:" + wh + u"/docs/../docs/Page.tif", h + "/docs/Page.tif"},
        {wh + u"/docs/Page.tif", h + "/docs/Page.tif"},
        {u"docs/Page.tif", h + "/docs/Page.tif"},
        {u"./docs/new.tif", h + "/docs/new.tif"},
        // Exact names: another spelling is another (missing) file.
        {u"docs/page.tif", h + "/docs/page.tif"},
        // Within the system root names compare without case on this drive
        // too: one work folder, whichever spelling names it.
        {platform::utf8_to_utf16(r) + u"/tmp/Marlet/Marlet.ini", r + "/tmp/MARLET/Marlet.ini"},
        {platform::utf8_to_utf16(r) + u"\\TMP\\marlet", r + "/tmp/MARLET"},
        {u"Z:\\", "/"},
        {u"/etc/passwd", "/etc/passwd"},
        // The driver's drives keep their confinement.
        {u"C:\\x\\y.txt", r + "/c/x/y.txt"},
        {u"C:\\..\\..\\etc\\passwd", ""},
        {u"Z:\\..\\etc", ""},
    };
    ExpectResolutions(cases);
  }
  ASSERT_FALSE(platform::file_system_drive_mapped());
  ExpectResolutions(unmapped);
}

// A name the user gave becomes the absolute path of the same file: its
// folder resolved, its own name kept.
TEST(PathMap, UserFileNamesBecomeAbsolutePaths) {
  platform::ScopedTestRoot home;
  const std::string h = Real(home.path());
  ASSERT_FALSE(h.empty());
  ASSERT_TRUE(platform::make_directories(h + "/a/b"));
  ASSERT_EQ(::symlink((h + "/a/b").c_str(), (h + "/link").c_str()), 0);
  ASSERT_EQ(::symlink("b/f.tif", (h + "/a/named.tif").c_str()), 0);
  platform::ScopedTestRoot root;
  ScopedFileSystemDrive mapped;
  ASSERT_EQ(::chdir((h + "/a").c_str()), 0);
  const struct {
    std::string name, expected;
  } cases[] = {
      {"b/f.tif", h + "/a/b/f.tif"},
      {"./b/../b/f.tif", h + "/a/b/f.tif"},
      {"../link/f.tif", h + "/a/b/f.tif"},
      {"named.tif", h + "/a/named.tif"},
      {h + "/a/b/f.tif", h + "/a/b/f.tif"},
      {"no/such/f.tif", h + "/a/no/such/f.tif"},
      {"..", h},
      {"/", "/"},
      {"/f.tif", "/f.tif"},
      {"C:\\jobs\\x.tif", root.path() + "/c/jobs/x.tif"},
      {"Z:\\etc\\passwd", "/etc/passwd"},
      {"", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::user_file_path(c.name), c.expected);
  }
}

// A system root whose name the ANSI code page cannot spell (a character it
// lacks), or spells with its own double-byte codes (one with a trail byte
// that is a backslash): the narrow names the file calls hand out reach the
// root's real folder in every narrow call, the profile calls and the names
// a library opens itself, and a wide name that went through the page does
// too.
TEST(PathMap, NarrowNamesReachARootTheCodePageCannotSpell) {
  struct RootCase {
    const char* name;
    UINT code_page;
  };
  const RootCase cases[] = {
      {"root\xC3\xA9", 932},                                     // e acute: not in the page
      {"\xE5\x8D\xB0\xE5\x88\xB7", 932},                         // two kanji
      {"\xE8\xA1\xA8\xE3\x82\xBD", 932},                         // codes 95 5C and 83 5C
      {"\xE5\x8D\xB0\xE5\x88\xB7 root\xC3\xA9", 1252},           // kanji not in the page
  };
  platform::ScopedTestRoot base;
  const UINT page_before = GetACP();
  for (const RootCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string root = base.path() + "/" + c.name;
    ASSERT_TRUE(platform::make_directories(root));
    platform::set_system_root(root);
    platform::set_ansi_code_page(c.code_page);

    char temp[MAX_PATH] = {};
    const DWORD n = GetTempPathA(MAX_PATH, temp);
    ASSERT_GT(n, 0u);
    const std::string folder = std::string(temp, n) + "MARLET";
    EXPECT_TRUE(CreateDirectoryA(folder.c_str(), nullptr));
    EXPECT_EQ(GetFileAttributesA(folder.c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              DWORD{FILE_ATTRIBUTE_DIRECTORY});
    struct stat st {};
    EXPECT_EQ(::stat((root + "/tmp/MARLET").c_str(), &st), 0);

    // A work file: made, written, read by its real name, opened by a library.
    char name[MAX_PATH] = {};
    ASSERT_NE(GetTempFileNameA(folder.c_str(), "ZN", 0, name), 0u);
    const std::string real = platform::posix_path_ansi(name);
    EXPECT_EQ(real.compare(0, root.size() + 1, root + "/"), 0) << real;
    HANDLE h = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "page", 4, &written, nullptr));
    CloseHandle(h);
    std::string text;
    std::getline(std::ifstream(real), text);
    EXPECT_EQ(text, "page");
    OFSTRUCT record;
    EXPECT_EQ(OpenFile(name, &record, OF_EXIST), 1);
    const std::u16string wide = platform::to_wide(name);
    EXPECT_NE(GetFileAttributesW(wide.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_TRUE(DeleteFileA(name));
    EXPECT_NE(::stat(real.c_str(), &st), 0);

    // A profile beside it.
    const std::string ini = folder + "\\Marlet.ini";
    EXPECT_TRUE(WritePrivateProfileStringA("VIEW", "ZOOM", "150", ini.c_str()));
    EXPECT_EQ(GetPrivateProfileIntA("VIEW", "ZOOM", 0, ini.c_str()), 150u);
    EXPECT_EQ(::stat((root + "/tmp/MARLET/Marlet.ini").c_str(), &st), 0);
  }
  platform::set_ansi_code_page(page_before);
  platform::set_system_root(base.path());
}

// A name that is not UTF-8 (Latin-1 "lat" e-acute) is the file system's
// own: with the narrow calls in UTF-8 it is found, opened, made and
// removed under its own bytes, and a folder of such a name takes work
// files; a name of other bytes is another file.
TEST(PathMap, NamesThatAreNotUtf8ReachTheirFiles) {
  platform::ScopedTestRoot root;
  platform::set_system_root(root.path());
  platform::allow_folder(root.path());
  const UINT page = GetACP();
  platform::set_ansi_code_page(CP_UTF8);
  const std::string folder = root.path() + "/dossier-\xE9";
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  const struct {
    std::string name;
    bool exists;
  } cases[] = {{folder + "/lat\xE9.tif", true},
               {folder + "/lat\xC3\xA9.tif", false},
               {folder + "/lat\xE8.tif", false}};
  std::ofstream(folder + "/lat\xE9.tif") << "page";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(GetFileAttributesA(c.name.c_str()) != INVALID_FILE_ATTRIBUTES, c.exists);
    HANDLE h = CreateFileA(c.name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           0, nullptr);
    EXPECT_EQ(h != INVALID_HANDLE_VALUE, c.exists);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
    } else {
      EXPECT_EQ(GetLastError(), DWORD{ERROR_FILE_NOT_FOUND});
    }
  }
  char temp[MAX_PATH] = {};
  ASSERT_NE(GetTempFileNameA(folder.c_str(), "MLT", 0, temp), 0u);
  EXPECT_EQ(std::string(temp).rfind(folder + "/MLT", 0), 0u) << temp;
  EXPECT_EQ(::access(temp, F_OK), 0) << temp;
  EXPECT_TRUE(DeleteFileA(temp));
  EXPECT_TRUE(DeleteFileA((folder + "/lat\xE9.tif").c_str()));
  EXPECT_NE(::access((folder + "/lat\xE9.tif").c_str(), F_OK), 0);
  platform::set_ansi_code_page(page);
}

}  // namespace
