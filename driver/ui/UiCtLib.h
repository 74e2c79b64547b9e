// Images that controls of a page draw, loaded from the resource file when
// the page becomes active and freed when it is left, applied or reset:
// bitmaps in the sheet's keep-data list 1 and icons in list 2, each under
// its resource id. Lists of ids end with -1.
#pragma once

#include "platform/win/win_types.h"

struct UiCtrlContext;

inline constexpr LONG kUiCtLibIdEnd = -1;

// Loads the listed bitmaps and icons (icons at 16 x 16) that are not loaded
// yet. 1 when every one is there afterwards, 0 when one could not be loaded
// (the others stay).
int UiCtLibLoadImages(UiCtrlContext* context, const LONG* bitmapIds, const LONG* iconIds);
// Forgets and deletes the listed images; ids not loaded are passed over.
void UiCtLibFreeImages(UiCtrlContext* context, const LONG* bitmapIds, const LONG* iconIds);
// A loaded image; null when it is not loaded.
HBITMAP UiCtLibGetBitmap(const UiCtrlContext* context, LONG id);
HICON UiCtLibGetIcon(const UiCtrlContext* context, LONG id);
