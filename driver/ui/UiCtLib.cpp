/*
 * Keeps page images in the keep-data store, keyed by list number, page window and resource id; no
 * state is held here. Loading, lookup and freeing share one lookup, so an id already stored is not
 * loaded twice and one already removed is not deleted twice. The store is given bare handles, and
 * the list number alone tells whether a handle is a bitmap or an icon.
 */
#include "driver/ui/UiCtLib.h"

#include <cstdint>

#include "driver/ui/UiCom.h"
#include "driver/ui/UiDocData.h"
#include "driver/ui/UiDocument.h"
#include "platform/gdi/gdi_api.h"
#include "platform/modules/resource_file.h"

namespace {

constexpr int kBitmapList = 1;
constexpr int kIconList = 2;
constexpr int kIconSide = 16;

// MAKEINTRESOURCEW takes 16 bits: 0x10001 would be cut to 1 and load another image.
bool ValidId(LONG id) { return id > 0 && id <= 0xFFFF; }

void* Find(const UiCtrlContext* context, int list, LONG id) {
  if (context == nullptr || !ValidId(id)) return nullptr;
  return UiKeepDataFind(list, UiCtxGetWindow(context), static_cast<ULONGLONG>(id), 0);
}

void Delete(int list, void* image) {
  if (list == kBitmapList) {
    DeleteObject(static_cast<HGDIOBJ>(image));
  } else {
    DestroyIcon(static_cast<HICON>(image));
  }
}

// Loads the images of one list that are not there yet: false when one
// could not be had.
bool LoadList(UiCtrlContext* context, int list, const LONG* ids) {
  HWND page = UiCtxGetWindow(context);
  HINSTANCE module = UiGetResourceModule();
  bool all = true;
  for (; ids != nullptr && *ids != kUiCtLibIdEnd; ++ids) {
    if (Find(context, list, *ids) != nullptr) continue;
    // The lookup also gives null for an invalid id, so such ids end up here and count as failures.
    if (!ValidId(*ids) || module == nullptr) {
      all = false;
      continue;
    }
    const LPCWSTR name = MAKEINTRESOURCEW(static_cast<WORD>(*ids));
    void* image =
        list == kBitmapList
            ? static_cast<void*>(LoadBitmapW(module, name))
            : static_cast<void*>(LoadImageW(module, name, IMAGE_ICON, kIconSide, kIconSide, 0));
    if (image == nullptr) {
      all = false;
      continue;
    }
    // A nonzero result leaves the image without an owner, so it is deleted at once.
    if (UiKeepDataAdd(list, page, static_cast<ULONGLONG>(*ids), 0, image) != 0) {
      Delete(list, image);
      all = false;
    }
  }
  return all;
}

void FreeList(UiCtrlContext* context, int list, const LONG* ids) {
  HWND page = UiCtxGetWindow(context);
  for (; ids != nullptr && *ids != kUiCtLibIdEnd; ++ids) {
    void* image = Find(context, list, *ids);
    if (image == nullptr) continue;
    // The entry goes before the handle is destroyed, so no lookup can hand out a dead handle.
    UiKeepDataRemove(list, page, static_cast<ULONGLONG>(*ids), 0);
    Delete(list, image);
  }
}

}  // namespace

int UiCtLibLoadImages(UiCtrlContext* context, const LONG* bitmapIds, const LONG* iconIds) {
  if (context == nullptr) return 0;
  // Both lists are tried before the results are joined, so a missing bitmap does not keep the
  // icons from loading.
  const bool bitmaps = LoadList(context, kBitmapList, bitmapIds);
  const bool icons = LoadList(context, kIconList, iconIds);
  return bitmaps && icons ? 1 : 0;
}

void UiCtLibFreeImages(UiCtrlContext* context, const LONG* bitmapIds, const LONG* iconIds) {
  if (context == nullptr) return;
  FreeList(context, kBitmapList, bitmapIds);
  FreeList(context, kIconList, iconIds);
}

HBITMAP UiCtLibGetBitmap(const UiCtrlContext* context, LONG id) {
  return static_cast<HBITMAP>(Find(context, kBitmapList, id));
}

HICON UiCtLibGetIcon(const UiCtrlContext* context, LONG id) {
  return static_cast<HICON>(Find(context, kIconList, id));
}
