// The saved setting a sheet leaves when it closes: a sheet that was applied
// at least once stores its working settings as saved setting 2 of the
// printer's per-user saved settings, so the next sheet can offer them.
#pragma once

#include "driver/ui/UiDocument.h"
#include "platform/win/win_types.h"

// The saved setting a closing sheet writes.
inline constexpr int kUiDspUedCloseSetting = 2;

// With `appliedFlag` set, writes the 4956-byte settings buffer as the
// DEVMODE value of saved setting 2 (its name, comment and flag stay as they
// are): 1. 0 when nothing was written: not applied, a null document,
// printer or buffer, or a failing write (the sheet closes as usual then).
int UiDspUedSaveOnClose(const UiDocument* document, const void* settings, DWORD appliedFlag);
