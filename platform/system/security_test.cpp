/*
 * Checks the token calls by asking the administrator question from start to finish, then by
 * passing bad arguments. The helper opens a token, reads its groups and looks for the
 * Administrators SID among them. The setting it depends on is shared by the process, so the test
 * that changes it must put it back.
 */
#include <gtest/gtest.h>

#include <vector>

#include "platform/system/system.h"

namespace {

// The driver's administrator test, written the way the driver does it.
bool token_says_administrator() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token)) return false;
  DWORD need = 0;
  // Fails by design: with no buffer it only stores the needed size.
  GetTokenInformation(token, TokenGroups, nullptr, 0, &need);
  std::vector<BYTE> buf(need);
  bool found = false;
  PSID admins = nullptr;
  if (GetTokenInformation(token, TokenGroups, buf.data(), need, &need) &&
      AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                               DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins)) {
    const auto* groups = reinterpret_cast<const TOKEN_GROUPS*>(buf.data());
    // The Sid pointers lead into buf, which must outlive this loop.
    for (DWORD i = 0; i < groups->GroupCount; ++i)
      found = found || EqualSid(groups->Groups[i].Sid, admins);
    FreeSid(admins);
  }
  CloseHandle(token);
  return found;
}

TEST(Security, TokenGroupsFollowTheAdministratorSetting) {
  for (bool admin : {false, true}) {
    SCOPED_TRACE(admin);
    platform::set_administrator(admin);
    EXPECT_EQ(token_says_administrator(), admin);
  }
  // Returns to the real answer so that later tests are not affected.
  platform::set_administrator(std::nullopt);
}

TEST(Security, ReportsBadArguments) {
  HANDLE token = nullptr;
  ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
  DWORD need = 0;
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
  EXPECT_GT(need, 0u);
  // TokenUser is refused for its class, whatever the buffer.
  EXPECT_FALSE(GetTokenInformation(token, TokenUser, nullptr, 0, &need));
  EXPECT_TRUE(CloseHandle(token));
  EXPECT_FALSE(GetTokenInformation(token, TokenGroups, nullptr, 0, &need));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  PSID a = nullptr, b = nullptr;
  // The two SIDs differ only in the last sub-authority, 544 against 545, and have the same length.
  ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, 32, 544, 0, 0, 0, 0, 0, 0, &a));
  ASSERT_TRUE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, 32, 545, 0, 0, 0, 0, 0, 0, &b));
  EXPECT_FALSE(EqualSid(a, b));
  EXPECT_TRUE(EqualSid(a, a));
  FreeSid(a);
  FreeSid(b);
  // Nine is over the limit of eight, so the call fails and a is not written.
  EXPECT_FALSE(AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 9, 0, 0, 0, 0, 0, 0, 0, 0, &a));
}

}  // namespace
