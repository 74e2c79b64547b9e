/*
 * Checks the system services by replacing their sources: a test installs a fixed name, clock, tick
 * source, version or administrator answer with a platform::set_ function and reads it back through
 * the public calls. A replacement stays in force until it is withdrawn, so the fixture withdraws
 * all six kinds after each test. Where a test reads the real user, host or administrator state, it
 * checks only loose bounds or compares with the operating system's own answer, because the result
 * depends on the machine.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/system/system.h"
#include "platform/text/text.h"

namespace {

class SystemInfo : public ::testing::Test {
 protected:
  // Runs even when an ASSERT_ ends a test early, since that only returns from the test body; the
  // next test then starts from the real sources.
  ~SystemInfo() override {
    platform::set_user_name(std::nullopt);
    platform::set_computer_name(std::nullopt);
    platform::set_clock(nullptr);
    platform::set_tick_source(nullptr);
    platform::set_administrator(std::nullopt);
    platform::set_system_version(std::nullopt);
  }
};

TEST_F(SystemInfo, UserNameFollowsTheSizeRules) {
  platform::set_user_name(u"Tomoko");
  WCHAR buf[16];
  struct Case {
    DWORD capacity;
    BOOL ok;
    DWORD size_after;
    DWORD error;
  };
  // "Tomoko" needs 6 characters and a terminator, so 7 is an exact fit. A capacity of 6 fails by
  // one and still answers 7, the size to allocate.
  const Case cases[] = {
      {16, TRUE, 7, 0}, {7, TRUE, 7, 0}, {6, FALSE, 7, ERROR_INSUFFICIENT_BUFFER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.capacity);
    DWORD size = c.capacity;
    // Rows that succeed expect 0, so an error left by an earlier call must not show through.
    SetLastError(0);
    EXPECT_EQ(GetUserNameW(buf, &size), c.ok);
    EXPECT_EQ(size, c.size_after);
    EXPECT_EQ(GetLastError(), c.error);
  }
  DWORD size = 16;
  ASSERT_TRUE(GetUserNameW(buf, &size));
  EXPECT_EQ(std::u16string(buf), u"Tomoko");
}

TEST_F(SystemInfo, RealUserAndComputerNamesAreNotEmpty) {
  WCHAR buf[UNLEN + 1];
  DWORD size = UNLEN + 1;
  ASSERT_TRUE(GetUserNameW(buf, &size));
  // The size counts the terminator, so a name of at least one character answers 2 or more.
  EXPECT_GT(size, 1u);
  WCHAR host[MAX_COMPUTERNAME_LENGTH + 1];
  size = MAX_COMPUTERNAME_LENGTH + 1;
  ASSERT_TRUE(GetComputerNameW(host, &size));
  EXPECT_EQ(size, static_cast<DWORD>(lstrlenW(host)));
  platform::set_computer_name(u"PRINTHOST");
  size = 4;
  EXPECT_FALSE(GetComputerNameW(host, &size));
  EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
  // "PRINTHOST" has 9 characters. On failure the size includes the terminator, hence 10, while a
  // success would leave it out.
  EXPECT_EQ(size, 10u);
}

TEST_F(SystemInfo, TimeComesFromTheInjectedClock) {
  // 2026-03-07 23:30:15.250 UTC, a Saturday.
  platform::set_clock([] { return std::int64_t{1772926215250}; }, 9 * 60);
  SYSTEMTIME utc, local;
  GetSystemTime(&utc);
  GetLocalTime(&local);
  EXPECT_EQ(utc.wYear, 2026);
  EXPECT_EQ(utc.wMonth, 3);
  EXPECT_EQ(utc.wDay, 7);
  // Days of the week count from Sunday as 0, so Saturday is 6.
  EXPECT_EQ(utc.wDayOfWeek, 6);
  EXPECT_EQ(utc.wHour, 23);
  EXPECT_EQ(utc.wMinute, 30);
  EXPECT_EQ(utc.wSecond, 15);
  EXPECT_EQ(utc.wMilliseconds, 250);
  // 23:30 plus 540 minutes is 08:30 on the next day, so the day must carry along with the hour.
  EXPECT_EQ(local.wDay, 8);
  EXPECT_EQ(local.wHour, 8);
  __time64_t stored = 0;
  EXPECT_EQ(_time64(&stored), 1772926215);
  EXPECT_EQ(stored, 1772926215);
  EXPECT_EQ(_time64(nullptr), 1772926215);
  // This is 2^32 + 5: the 32-bit count keeps only the low half, 5, and the 64-bit count keeps it
  // all.
  platform::set_tick_source([] { return std::uint64_t{0x100000005}; });
  EXPECT_EQ(GetTickCount(), 5u);
  EXPECT_EQ(GetTickCount64(), 0x100000005u);
}

TEST_F(SystemInfo, VersionIsOneFixedModernVersion) {
  OSVERSIONINFOEXW ex{};
  ex.dwOSVersionInfoSize = sizeof ex;
  ASSERT_TRUE(GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&ex)));
  EXPECT_EQ(ex.dwMajorVersion, 10u);
  EXPECT_EQ(ex.dwPlatformId, VER_PLATFORM_WIN32_NT);
  OSVERSIONINFOW bad{};
  bad.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExW(&bad));
  struct Case {
    DWORD major, minor;
    BOOL at_least;
  };
  // Against 10.0, the major version decides first: 5.1 is satisfied although its minor 1 is above
  // 0. Only a tie looks at the minor, which is why 10.1 fails.
  const Case cases[] = {{5, 1, TRUE}, {6, 0, TRUE}, {10, 0, TRUE}, {10, 1, FALSE}, {11, 0, FALSE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.major * 100 + c.minor);
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = c.major;
    want.dwMinorVersion = c.minor;
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_MINORVERSION, VER_GREATER_EQUAL);
    EXPECT_EQ(VerifyVersionInfoW(&want, VER_MAJORVERSION | VER_MINORVERSION, mask), c.at_least);
  }
}

TEST_F(SystemInfo, ReplacedVersionIsReportedAndCompared) {
  platform::set_system_version(platform::SystemVersion{4, 10, 1998, VER_PLATFORM_WIN32_WINDOWS});
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 4u);
  EXPECT_EQ(info.dwMinorVersion, 10u);
  EXPECT_EQ(info.dwBuildNumber, 1998u);
  EXPECT_EQ(info.dwPlatformId, VER_PLATFORM_WIN32_WINDOWS);
  struct Case {
    DWORD major, minor, platform_id;
    DWORD type;
    BOOL answer;
  };
  // Against 4.10, the row 5.0 fails on the major alone. The zero fields in the platform rows do
  // not matter, because `type` leaves them out of the comparison.
  const Case cases[] = {
      {4, 10, 0, VER_MAJORVERSION | VER_MINORVERSION, TRUE},
      {4, 11, 0, VER_MAJORVERSION | VER_MINORVERSION, FALSE},
      {5, 0, 0, VER_MAJORVERSION | VER_MINORVERSION, FALSE},
      {0, 0, VER_PLATFORM_WIN32_WINDOWS, VER_PLATFORMID, TRUE},
      {0, 0, VER_PLATFORM_WIN32_NT, VER_PLATFORMID, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.major * 100 + c.minor + c.platform_id * 10000);
    OSVERSIONINFOEXW want{};
    want.dwOSVersionInfoSize = sizeof want;
    want.dwMajorVersion = c.major;
    want.dwMinorVersion = c.minor;
    want.dwPlatformId = c.platform_id;
    // One call gives both version fields the same condition. The platform condition is always in
    // the mask but counts only in rows whose `type` names it.
    ULONGLONG mask = VerSetConditionMask(0, VER_MAJORVERSION | VER_MINORVERSION, VER_GREATER_EQUAL);
    mask = VerSetConditionMask(mask, VER_PLATFORMID, VER_EQUAL);
    EXPECT_EQ(VerifyVersionInfoW(&want, c.type, mask), c.answer);
  }
  platform::set_system_version(std::nullopt);
  ASSERT_TRUE(GetVersionExW(&info));
  EXPECT_EQ(info.dwMajorVersion, 10u);
}

TEST_F(SystemInfo, AdministratorIsASetting) {
  EXPECT_EQ(platform::is_administrator(), geteuid() == 0);
  platform::set_administrator(false);
  EXPECT_FALSE(platform::is_administrator());
  platform::set_administrator(true);
  EXPECT_TRUE(platform::is_administrator());
}

}  // namespace
