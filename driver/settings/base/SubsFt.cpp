/*
 * Answers whether the process runs with administrator rights by reading the group list of its own
 * token and looking for the built-in Administrators group in it. The search is a function of its
 * own that works on any group list, without a token.
 */
#include "driver/settings/base/SubsFt.h"

#include "driver/settings/base/PsMem.h"
#include "platform/system/system.h"

namespace {

// A group kept only to deny access (a filtered token) grants nothing.
constexpr DWORD kGroupUseForDenyOnly = 0x00000010;

}  // namespace

bool SubsFtGroupsGrant(const TOKEN_GROUPS* groups, PSID sid) {
  if (groups == nullptr || sid == nullptr) return false;
  for (DWORD i = 0; i < groups->GroupCount; ++i) {
    const SID_AND_ATTRIBUTES& g = groups->Groups[i];
    // A group that is listed but not enabled, or kept for denial only, is passed over; the search
    // goes on, since a later entry may still count.
    if ((g.Attributes & SE_GROUP_ENABLED) == 0 || (g.Attributes & kGroupUseForDenyOnly) != 0)
      continue;
    if (EqualSid(g.Sid, sid)) return true;
  }
  return false;
}

int SubsFtIsAdministrator() {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_READ, &token)) return 0;
  BYTE local[1024];
  void* info = local;
  void* block = nullptr;
  DWORD length = 0;
  int answer = 0;
  // The stack buffer is tried first; only a longer list costs an allocation, of the length this
  // call reported.
  if (!GetTokenInformation(token, TokenGroups, local, sizeof local, &length)) {
    if (GetLastError() == ERROR_INSUFFICIENT_BUFFER && length > sizeof local) {
      block = PSMEM_ALLOC(length);
      if (block != nullptr && GetTokenInformation(token, TokenGroups, block, length, &length))
        info = block;
      else
        info = nullptr;
    } else {
      info = nullptr;
    }
  }
  PSID admins = nullptr;
  if (info != nullptr &&
      AllocateAndInitializeSid(&SECURITY_NT_AUTHORITY, 2, SECURITY_BUILTIN_DOMAIN_RID,
                               DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0, 0, 0, 0, &admins)) {
    answer = SubsFtGroupsGrant(static_cast<const TOKEN_GROUPS*>(info), admins) ? 1 : 0;
    FreeSid(admins);
  }
  // Freed only after the search, because info may point into this block.
  if (block != nullptr) PSMEM_FREE(block);
  CloseHandle(token);
  return answer;
}
