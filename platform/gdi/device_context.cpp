#include "platform/gdi/device_context.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <unordered_set>

namespace {

struct InstalledFonts {
  std::mutex mutex;
  std::vector<platform::InstalledFont> fonts;
};

InstalledFonts& installed() {
  static InstalledFonts f;
  return f;
}

void copy_name(WCHAR* out, std::size_t capacity, const std::u16string& name) {
  std::size_t n = std::min(name.size(), capacity - 1);
  std::copy(name.begin(), name.begin() + std::ptrdiff_t(n), out);
  out[n] = 0;
}

struct DcTable {
  std::mutex mutex;
  std::unordered_set<UINT_PTR> live;
  UINT_PTR next = 0x50000;
};

DcTable& table() {
  static DcTable t;
  return t;
}

}  // namespace

HDC GetDC(HWND) {
  try {
    DcTable& t = table();
    std::lock_guard<std::mutex> lock(t.mutex);
    do {
      t.next = t.next >= 0x7FFFFFF0 ? 0x50000 : t.next + 4;
    } while (t.live.count(t.next) != 0);
    t.live.insert(t.next);
    return reinterpret_cast<HDC>(t.next);
  } catch (...) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

int ReleaseDC(HWND, HDC dc) {
  DcTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.live.erase(reinterpret_cast<UINT_PTR>(dc)) != 0 ? 1 : 0;
}

int EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM data) {
  if (proc == nullptr || !platform::is_screen_dc(dc)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  try {
    // A copy: callbacks may enumerate again (the faces of a family).
    std::vector<platform::InstalledFont> fonts;
    {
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

bool is_screen_dc(HDC dc) {
  DcTable& t = table();
  std::lock_guard<std::mutex> lock(t.mutex);
  return t.live.count(reinterpret_cast<UINT_PTR>(dc)) != 0;
}

}  // namespace platform
