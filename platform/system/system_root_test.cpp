#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/system/system.h"

namespace {

bool is_dir(const std::string& p) {
  struct stat st;
  return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

TEST(SystemRoot, TestRootIsFreshAndRemovedAfterwards) {
  std::string before = platform::system_root();
  std::string made;
  {
    platform::ScopedTestRoot root;
    made = root.path();
    ASSERT_FALSE(made.empty());
    EXPECT_EQ(platform::system_root(), made);
    EXPECT_TRUE(is_dir(made));
    EXPECT_TRUE(platform::make_directories(made + "/a/b/c"));
    EXPECT_TRUE(is_dir(made + "/a/b/c"));
    {
      platform::ScopedTestRoot inner;
      EXPECT_NE(platform::system_root(), made);
    }
    EXPECT_EQ(platform::system_root(), made);
  }
  EXPECT_FALSE(is_dir(made));
  EXPECT_EQ(platform::system_root(), before);
}

TEST(SystemRoot, DefaultFollowsTheEnvironment) {
  platform::set_system_root("");
  ::setenv("KRT_ROOT", "/var/tmp/krt-env-root/", 1);
  EXPECT_EQ(platform::system_root(), "/var/tmp/krt-env-root");
  ::unsetenv("KRT_ROOT");
  ::setenv("XDG_STATE_HOME", "/var/tmp/xdg", 1);
  EXPECT_EQ(platform::system_root(), "/var/tmp/xdg/znkrt");
  ::unsetenv("XDG_STATE_HOME");
}

}  // namespace
