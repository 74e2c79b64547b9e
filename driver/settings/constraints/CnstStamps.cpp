/*
 * Answers stamp queries through one process-wide atomic store pointer, which starts at the
 * per-user store and can be swapped by CnstSetStampStore.
 */
#include "driver/settings/constraints/CnstStamps.h"

#include <atomic>

#include "driver/settings/store/StampReg.h"

namespace {

constexpr CnstStampStore kUserStore = {StampRegCount, StampRegExists};
std::atomic<const CnstStampStore*> g_store{&kUserStore};

}  // namespace

void CnstSetStampStore(const CnstStampStore* store) {
  // Only the pointer is kept, so a store put in place must outlive its use.
  g_store.store(store != nullptr ? store : &kUserStore);
}

WORD CnstStampCount(HANDLE printer, DddInstance* ddd, DWORD* count) {
  if (count == nullptr) return 1;
  *count = 0;
  return g_store.load()->count(printer, count, ddd) == 1 ? 0 : 1;
}

bool CnstStampExists(HANDLE printer, DddInstance* ddd, const WCHAR* name) {
  return name != nullptr && g_store.load()->exists(printer, name, ddd) == 1;
}
