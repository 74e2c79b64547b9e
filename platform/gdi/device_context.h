// The screen's and windows' device contexts (GetDC / ReleaseDC; the rest of
// the application-side GDI is in gdi_api.h), and EnumFontFamiliesW over the
// installed font families the platform is configured with (none by default;
// tests and the host set them, install_configured_fonts the configured
// faces).
#pragma once

#include <string>
#include <vector>

#include "platform/win/win.h"

// The font enumeration records and the callback type (ENUMLOGFONTW,
// NEWTEXTMETRICW, FONTENUMPROCW) are those of platform/win.

// The device context of a window's client area (null: the screen), drawing
// on the window's surface; released with ReleaseDC.
HDC GetDC(HWND window);
// 1 when released; 0 for a device context that is not live.
int ReleaseDC(HWND window, HDC dc);
// Without a family name, one call for each installed family (its first
// face); with one, a call for each face of that family (exact name). The
// answer is the last callback's answer, 1 when nothing was enumerated, 0
// for a device context that is not live or no callback.
int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data);

namespace platform {

// One installed face.
struct InstalledFont {
  std::u16string family;     // at most 31 characters are reported
  std::u16string full_name;  // "Family Bold"; at most 63
  std::u16string style;      // "Bold"; at most 31
  bool truetype = true;
  BYTE charset = 0;
  BYTE pitch_and_family = 0;
  LONG weight = 400;
  bool italic = false;
};

// Replaces the installed faces (families in the order of their first face).
void set_installed_fonts(std::vector<InstalledFont> fonts);
// True for a live device context of GetDC or BeginPaint.
bool is_screen_dc(HDC dc);

}  // namespace platform
