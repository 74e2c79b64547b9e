// Device contexts of the application side as far as the driver uses them:
// GetDC / ReleaseDC of the screen (the desktop window or none), and
// EnumFontFamiliesW over the installed font families the platform is
// configured with (none by default; tests set them).
#pragma once

#include <string>
#include <vector>

#include "platform/win/win.h"

// The screen's device context; released with ReleaseDC.
HDC GetDC(HWND window);
// 1 when released; 0 for a device context that is not live.
int ReleaseDC(HWND window, HDC dc);

namespace platform {

// True for a live device context of GetDC.
bool is_screen_dc(HDC dc);

}  // namespace platform
