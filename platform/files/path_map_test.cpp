#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
  HANDLE h = CreateFileW((w + u"/dangling").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0,
                         nullptr);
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

}  // namespace
