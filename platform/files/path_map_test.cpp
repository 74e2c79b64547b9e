#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/files.h"
#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

TEST(PathMap, MapsDrivesAndSeparatorsUnderTheRoot) {
  platform::ScopedTestRoot root;
  const std::string r = root.path();
  struct Case {
    std::u16string path;
    std::string expected;  // "" = refused
  };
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
  platform::ScopedTestRoot root;
  ASSERT_EQ(::symlink("/etc", (root.path() + "/escape").c_str()), 0);
  std::string out;
  EXPECT_EQ(platform::resolve_path(platform::utf8_to_utf16(root.path()) + u"/escape/passwd", &out),
            ERROR_ACCESS_DENIED);
  EXPECT_EQ(GetFileAttributesW((platform::utf8_to_utf16(root.path()) + u"/escape/passwd").c_str()),
            INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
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
}

}  // namespace
