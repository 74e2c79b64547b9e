/*
 * Sets system versions through the platform layer and checks the platform code, the modern answer
 * and the at-least tests against them. The fixture clears the set version after each test, so it
 * does not carry over into the next. The last test works differently: it takes whatever the named
 * tests first answered and checks that a changed system does not move them.
 */
#include "driver/settings/base/Os.h"

#include <gtest/gtest.h>

#include "platform/system/system_info.h"

namespace {

struct OsTest : ::testing::Test {
  ~OsTest() override { platform::set_system_version(std::nullopt); }
};

TEST_F(OsTest, PlatformCodeAndModernAnswerByVersion) {
  struct Case {
    DWORD major, minor, platformId;
    DWORD code;
    int modern;
  };
  const Case cases[] = {
      {3, 95, VER_PLATFORM_WIN32_WINDOWS, 0x100, 0},
      {4, 0, VER_PLATFORM_WIN32_WINDOWS, 0x101, 0},
      {4, 10, VER_PLATFORM_WIN32_WINDOWS, 0x102, 1},
      {4, 90, VER_PLATFORM_WIN32_WINDOWS, 0x102, 1},
      {5, 0, VER_PLATFORM_WIN32_WINDOWS, 0x102, 1},
      {3, 51, VER_PLATFORM_WIN32_NT, 0x200, 0},
      {4, 0, VER_PLATFORM_WIN32_NT, 0x201, 0},
      {4, 10, VER_PLATFORM_WIN32_NT, 0x201, 0},
      {5, 0, VER_PLATFORM_WIN32_NT, 0x202, 1},
      {10, 0, VER_PLATFORM_WIN32_NT, 0x202, 1},
      {3, 10, VER_PLATFORM_WIN32s, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.major << "." << c.minor << " on " << c.platformId);
    platform::set_system_version(platform::SystemVersion{c.major, c.minor, 1000, c.platformId});
    DWORD code = 0xDEAD;
    ASSERT_EQ(OsGetPlatformCode(&code), 1);
    EXPECT_EQ(code, c.code);
    DWORD modernCode = 0xDEAD;
    EXPECT_EQ(OsIsModernPlatform(&modernCode), c.modern);
    // A modern system has its own code replaced by 512, while an older one keeps it: NT 4.0 still
    // gives 0x201.
    EXPECT_EQ(modernCode, c.modern == 1 ? kOsModernCode : c.code);
  }
  EXPECT_EQ(OsGetPlatformCode(nullptr), -1);
  EXPECT_EQ(OsIsModernPlatform(nullptr), -1);
}

TEST_F(OsTest, VersionAtLeast) {
  platform::set_system_version(platform::SystemVersion{5, 1, 2600, VER_PLATFORM_WIN32_NT});
  struct Case {
    DWORD major, minor;
    BOOL answer;
  };
  // 4.90 passes on 5.1 although 90 is above 1, because the major version decides first.
  const Case cases[] = {{4, 90, TRUE}, {5, 0, TRUE}, {5, 1, TRUE}, {5, 2, FALSE}, {6, 0, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.major * 100 + c.minor);
    EXPECT_EQ(OsVerifyVersion(c.major, c.minor), c.answer);
  }
}

// The two named tests are asked once; a later change of the system does not
// change their answers.
TEST_F(OsTest, NamedVersionTestsAreAskedOnce) {
  const BOOL xp = OsIsWindowsXpOrLater();
  const BOOL vista = OsIsWindowsVistaOrLater();
  EXPECT_TRUE(!vista || xp);
  // The new version is picked to reverse the 5.1 test: 5.0 if it held, 6.0 if it did not, so the
  // direct question at the end must differ from the kept answer.
  platform::set_system_version(
      platform::SystemVersion{xp ? 5u : 6u, 0, 1000, VER_PLATFORM_WIN32_NT});
  EXPECT_EQ(OsIsWindowsXpOrLater(), xp);
  EXPECT_EQ(OsIsWindowsVistaOrLater(), vista);
  EXPECT_NE(OsVerifyVersion(5, 1), xp);
}

}  // namespace
