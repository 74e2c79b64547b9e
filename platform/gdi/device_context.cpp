/*
 * Keeps a process-wide list of font faces behind a mutex and answers font enumeration from it.
 * set_installed_fonts swaps in a whole new list, while EnumFontFamiliesW copies the list under the
 * lock and walks the copy, turning each selected face into a log font and text metrics for the
 * callback. An enumeration under way therefore keeps reporting the list it started with.
 */
#include "platform/gdi/device_context.h"

#include <algorithm>
#include <cstddef>
#include <mutex>

namespace {

struct InstalledFonts {
  std::mutex mutex;
  std::vector<platform::InstalledFont> fonts;
};

InstalledFonts& installed() {
  static InstalledFonts f;
  return f;
}

// Cuts the name to capacity - 1 units so that the terminator fits: 40 units into a field of 32
// leave the first 31. A capacity of 0 would wrap the subtraction, so it must be at least 1.
void copy_name(WCHAR* out, std::size_t capacity, const std::u16string& name) {
  std::size_t n = std::min(name.size(), capacity - 1);
  std::copy(name.begin(), name.begin() + std::ptrdiff_t(n), out);
  out[n] = 0;
}

}  // namespace

int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data) {
  if (proc == nullptr || !platform::is_screen_dc(dc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    // A copy: callbacks may enumerate again (the faces of a family).
    std::vector<platform::InstalledFont> fonts;
    {
      // The inner block drops the lock before the first callback; std::mutex is not recursive, so
      // a nested enumeration on the same thread must find it free.
      InstalledFonts& f = installed();
      std::lock_guard<std::mutex> lock(f.mutex);
      fonts = f.fonts;
    }
    std::vector<std::u16string> seen;
    int answer = 1;
    for (const platform::InstalledFont& font : fonts) {
      if (family != nullptr) {
        if (font.family != family) continue;
      } else {
        // Faces of families A, B, A give two calls, A then B.
        if (std::find(seen.begin(), seen.end(), font.family) != seen.end()) continue;
        seen.push_back(font.family);
      }
      ENUMLOGFONTW face{};
      face.elfLogFont.lfWeight = font.weight;
      face.elfLogFont.lfItalic = font.italic ? 1 : 0;
      face.elfLogFont.lfCharSet = font.charset;
      face.elfLogFont.lfPitchAndFamily = font.pitch_and_family;
      copy_name(face.elfLogFont.lfFaceName, LF_FACESIZE, font.family);
      copy_name(face.elfFullName, LF_FULLFACESIZE, font.full_name);
      copy_name(face.elfStyle, LF_FACESIZE, font.style);
      NEWTEXTMETRICW metrics{};
      metrics.tmWeight = font.weight;
      metrics.tmItalic = face.elfLogFont.lfItalic;
      metrics.tmPitchAndFamily = font.pitch_and_family;
      metrics.tmCharSet = font.charset;
      answer = proc(&face.elfLogFont, &metrics, font.truetype ? TRUETYPE_FONTTYPE : 0, data);
      if (answer == 0) break;
    }
    return answer;
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
}

namespace platform {

void set_installed_fonts(std::vector<InstalledFont> fonts) {
  InstalledFonts& f = installed();
  std::lock_guard<std::mutex> lock(f.mutex);
  f.fonts = std::move(fonts);
}

}  // namespace platform
