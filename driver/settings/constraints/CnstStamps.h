// The stamp store as the stamp buttons of the fixed checks see it: the
// number of stored stamps and whether a stamp of a name is stored, asked of
// the printer's per-user "Stamps" store. A test (or a host without that
// store) can put its own store in place.
#pragma once

#include "platform/win/win_types.h"

struct DddInstance;

struct CnstStampStore {
  // 1 with the number of stored stamps, another code when it cannot be had.
  int (*count)(HANDLE printer, DWORD* count, DddInstance* ddd);
  // 1 when a stamp of that name is stored.
  int (*exists)(HANDLE printer, const WCHAR* name, DddInstance* ddd);
};

// Puts a store in place; null restores the per-user store (StampReg).
void CnstSetStampStore(const CnstStampStore* store);

// 0 with the number of stored stamps, 1 when it cannot be had.
WORD CnstStampCount(HANDLE printer, DddInstance* ddd, DWORD* count);
bool CnstStampExists(HANDLE printer, DddInstance* ddd, const WCHAR* name);
