#include "driver/ui/UiBmp.h"

#include "driver/settings/base/PsMem.h"
#include "platform/gdi/gdi_api.h"

namespace {

// More than any picture places; a guard against a runaway count.
constexpr LONG kMaxListCount = 4096;

}  // namespace

PreviewBitmapItem* UiBmpAllocList(LONG count) {
  if (count < 0 || count > kMaxListCount) return nullptr;
  const DWORD bytes = static_cast<DWORD>(sizeof(PreviewBitmapItem) * (count + 1));
  auto* list = static_cast<PreviewBitmapItem*>(PSMEM_ALLOC(bytes));
  if (list == nullptr) return nullptr;
  for (LONG i = 0; i <= count; ++i) list[i] = PreviewBitmapItem{nullptr, 0, 0};
  return list;
}

void UiBmpFreeList(PreviewBitmapItem* list) {
  if (list == nullptr) return;
  for (PreviewBitmapItem* item = list; item->bitmap != nullptr; ++item) DeleteObject(item->bitmap);
  PSMEM_FREE(list);
}
