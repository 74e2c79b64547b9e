#include "platform/gdi/device_context.h"

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <unordered_set>

namespace {

// The records an enumeration hands out, in the layouts of ENUMLOGFONTW (284
// bytes) and NEWTEXTMETRICW (76 bytes).
struct EnumFace {
  LOGFONTW elfLogFont;
  WCHAR elfFullName[64];
  WCHAR elfStyle[32];
};
static_assert(sizeof(EnumFace) == 284 && offsetof(EnumFace, elfStyle) == 220);

struct EnumMetrics {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading, tmAveCharWidth,
      tmMaxCharWidth, tmWeight, tmOverhang, tmDigitizedAspectX, tmDigitizedAspectY;
  WCHAR tmFirstChar, tmLastChar, tmDefaultChar, tmBreakChar;
  BYTE tmItalic, tmUnderlined, tmStruckOut, tmPitchAndFamily, tmCharSet;
  DWORD ntmFlags;
  UINT ntmSizeEM, ntmCellHeight, ntmAvgWidth;
};
static_assert(sizeof(EnumMetrics) == 76 && offsetof(EnumMetrics, ntmFlags) == 60);

constexpr DWORD kTrueTypeFontType = 0x0004;  // TRUETYPE_FONTTYPE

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
      EnumFace face{};
      face.elfLogFont.lfWeight = font.weight;
      face.elfLogFont.lfItalic = font.italic ? 1 : 0;
      face.elfLogFont.lfCharSet = font.charset;
      face.elfLogFont.lfPitchAndFamily = font.pitch_and_family;
      copy_name(face.elfLogFont.lfFaceName, LF_FACESIZE, font.family);
      copy_name(face.elfFullName, 64, font.full_name);
      copy_name(face.elfStyle, 32, font.style);
      EnumMetrics metrics{};
      metrics.tmWeight = font.weight;
      metrics.tmItalic = face.elfLogFont.lfItalic;
      metrics.tmPitchAndFamily = font.pitch_and_family;
      metrics.tmCharSet = font.charset;
      answer = proc(&face.elfLogFont, reinterpret_cast<const TEXTMETRICW*>(&metrics),
                    font.truetype ? kTrueTypeFontType : 0, data);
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
