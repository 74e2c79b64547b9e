/*
 * Answers the question of which groups the process belongs to, with a token that holds no data.
 * Opening the token registers an object in the handle table, and the caller ends it with
 * CloseHandle. The group list is built afresh at each query from platform::is_administrator(), so
 * a token opened earlier follows a later change. SIDs are plain byte arrays that EqualSid compares
 * whole.
 */
#include "platform/system/security.h"

#include <cstring>
#include <vector>

#include "platform/system/kernel_object.h"
#include "platform/system/system_info.h"

namespace {

// A SID: revision 1, the count of sub-authorities, the authority, then the
// 32-bit sub-authorities.
std::vector<BYTE> make_sid(const SID_IDENTIFIER_AUTHORITY& a, std::vector<DWORD> subs) {
  // Eight header bytes and four for each sub-authority: two sub-authorities make 16 bytes.
  std::vector<BYTE> sid(8 + 4 * subs.size());
  sid[0] = 1;
  sid[1] = static_cast<BYTE>(subs.size());
  std::memcpy(&sid[2], a.Value, 6);
  std::memcpy(&sid[8], subs.data(), 4 * subs.size());
  return sid;
}

// Trusts the count in byte 1, so the pointer must be non-null and name a complete SID.
std::size_t sid_size(PSID sid) { return 8 + 4 * std::size_t{static_cast<const BYTE*>(sid)[1]}; }

// Carries no state; its type alone lets find_handle_as tell a token from other handles.
class TokenObject : public platform::KernelObject {};

}  // namespace

HANDLE GetCurrentProcess() { return reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-1)); }

BOOL OpenProcessToken(HANDLE process, DWORD, HANDLE* token) {
  if (token == nullptr || process != GetCurrentProcess()) {
    SetLastError(process != GetCurrentProcess() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *token = platform::add_handle(std::make_unique<TokenObject>());
  return TRUE;
}

BOOL GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS info_class, LPVOID info,
                         DWORD length, LPDWORD return_length) {
  if (platform::find_handle_as<TokenObject>(token) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (info_class != TokenGroups || return_length == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::vector<BYTE>> sids;
  sids.push_back(
      make_sid(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS}));
  if (platform::is_administrator())
    sids.push_back(
        make_sid(SECURITY_NT_AUTHORITY, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
  // The entries come first and the SID bytes follow. With 8-byte pointers and two groups, head is
  // 8 + 2 * 16 = 40 and need is 40 + 2 * 16 = 72.
  std::size_t head = offsetof(TOKEN_GROUPS, Groups) + sids.size() * sizeof(SID_AND_ATTRIBUTES);
  std::size_t need = head;
  for (const auto& s : sids) need += s.size();
  *return_length = static_cast<DWORD>(need);
  // The size has been stored by now, so a first call with a null buffer learns how much to
  // allocate.
  if (info == nullptr || length < need) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* groups = static_cast<TOKEN_GROUPS*>(info);
  groups->GroupCount = static_cast<DWORD>(sids.size());
  BYTE* at = static_cast<BYTE*>(info) + head;
  for (std::size_t i = 0; i < sids.size(); ++i) {
    std::memcpy(at, sids[i].data(), sids[i].size());
    // Points into the caller's own buffer, so the entry is valid only while that buffer stays in
    // place.
    groups->Groups[i].Sid = at;
    groups->Groups[i].Attributes =
        SE_GROUP_MANDATORY | SE_GROUP_ENABLED_BY_DEFAULT | SE_GROUP_ENABLED;
    at += sids[i].size();
  }
  return TRUE;
}

BOOL AllocateAndInitializeSid(const SID_IDENTIFIER_AUTHORITY* authority, BYTE count, DWORD s0,
                              DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7,
                              PSID* sid) {
  // More than 8 would read past the array of eight values below.
  if (authority == nullptr || sid == nullptr || count == 0 || count > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD all[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  std::vector<BYTE> bytes = make_sid(*authority, std::vector<DWORD>(all, all + count));
  // The caller owns this block and returns it through FreeSid, whose delete[] matches this new[].
  BYTE* block = new BYTE[bytes.size()];
  std::memcpy(block, bytes.data(), bytes.size());
  *sid = block;
  return TRUE;
}

BOOL EqualSid(PSID a, PSID b) {
  if (a == nullptr || b == nullptr) return FALSE;
  // Equal sizes are required first, so memcmp stays inside both SIDs.
  return sid_size(a) == sid_size(b) && std::memcmp(a, b, sid_size(a)) == 0 ? TRUE : FALSE;
}

PVOID FreeSid(PSID sid) {
  delete[] static_cast<BYTE*>(sid);
  return nullptr;
}
