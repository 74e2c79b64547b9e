// The process token and security identifiers, enough for the administrator
// test of the driver: OpenProcessToken, GetTokenInformation (TokenGroups),
// AllocateAndInitializeSid, EqualSid, FreeSid. The token's groups are Users
// and, when platform::is_administrator() says so, Administrators.
#pragma once

#include "platform/win/win.h"

using PSID = PVOID;

struct SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
};
inline constexpr SID_IDENTIFIER_AUTHORITY SECURITY_NT_AUTHORITY = {{0, 0, 0, 0, 0, 5}};
inline constexpr DWORD SECURITY_BUILTIN_DOMAIN_RID = 32;
inline constexpr DWORD DOMAIN_ALIAS_RID_ADMINS = 544;
inline constexpr DWORD DOMAIN_ALIAS_RID_USERS = 545;

struct SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
};
struct TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];
};
inline constexpr DWORD SE_GROUP_MANDATORY = 0x00000001;
inline constexpr DWORD SE_GROUP_ENABLED_BY_DEFAULT = 0x00000002;
inline constexpr DWORD SE_GROUP_ENABLED = 0x00000004;

inline constexpr DWORD TOKEN_QUERY = 0x0008;
inline constexpr DWORD TOKEN_READ = 0x00020008;

enum TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenGroups = 2 };

// The calling process (a pseudo handle that needs no closing).
HANDLE GetCurrentProcess();
BOOL OpenProcessToken(HANDLE process, DWORD access, HANDLE* token);
// TokenGroups only; a short buffer answers ERROR_INSUFFICIENT_BUFFER with
// the size in *return_length.
BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS info_class, LPVOID info,
                         DWORD length, LPDWORD return_length);
BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD s0,
                              DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7,
                              PSID* sid);
BOOL EqualSid(PSID a, PSID b);
PVOID FreeSid(PSID sid);
