// A DDI driver for tests of the engine and the print host, loaded by path.
//
// Its options come in the device name, "key=value" pairs separated by ';':
//   surface=bitmap  an engine-managed banding bitmap (1 bit, or 24 bits for a
//                   colour devmode); the engine draws everything (no hooks)
//   surface=device24  a device surface of 24 bits a pixel (a PAL_BGR
//                   palette) with the 1-bit halftone format, as printers
//                   that band in colour but print in black: its 1-bit
//                   copies are drawn as above, a copy of any other format
//                   goes back to EngStretchBlt in HALFTONE mode to come back
//                   as 1-bit strips, and a fill of a solid grey is
//                   halftoned by the device itself (the engine's halftone of
//                   that grey, as 1-bit strips)
//   surface=null    a device surface whose every drawing call (bit blits,
//                   stretches, text, paths) succeeds at once and draws
//                   nothing, one band a page, no page written: for measuring
//                   what a host does around the driver
//   surface=device  a device surface: the driver draws rectangle fills
//                   (DrvBitBlt with a solid brush, BLACKNESS or WHITENESS) and
//                   1-bit copies (DrvCopyBits, DrvBitBlt SRCCOPY) itself
//   band=N          band height in rows (default 64)
//   hooks=0x...     the device surface's hooks (default HOOK_BITBLT |
//                   HOOK_COPYBITS); with HOOK_TEXTOUT each DrvTextOut is
//                   logged with its glyph count, its form ("array" when the
//                   STROBJ carries its GLYPHPOS array, "enum" when it is read
//                   by STROBJ_bEnum) and its bounds, and drawn by EngTextOut;
//                   with HOOK_FILLPATH each DrvFillPath is logged with its
//                   brush's solid colour (or "pattern") and its path's
//                   bounds in whole pixels, and left to the engine (FALSE)
//   htpattern=N     GDIINFO's ulHTPatternSize (default 0)
//   failband=N      the Nth DrvNextBand of the PDEV fails (logged
//                   "DrvNextBand failed"), as a device that breaks mid-job
// A blit the device surface cannot draw itself goes back to EngBitBlt.
// GDIINFO and DEVINFO come from the public devmode: dmPrintQuality (dots per
// inch, default 300), the paper (dmPaperSize 1 letter, 9 A4, or
// dmPaperWidth/dmPaperLength in tenths of a millimetre; landscape swaps
// them), and dmColor (2: 24-bit halftone format, else 1 bit). DrvResetPDEV
// is logged with the new page size and accepted; DrvEscape answers
// SETCOPYCOUNT (logged with the copies asked) and notes any other escape with its input as text
// ("DrvEscape 28673 hello"); a devmode with bytes behind its public part is noted with their
// count and text ("DrvEnablePDEV extra 10 TAIL"). Drawing coordinates are those of
// the band surface. At the last band of a page the page goes out as a PBM (P4) image through
// WritePrinter on the printer handle given to DrvEnablePDEV. Every call is recorded, one line each,
// read with TestDriverTakeLog; a DrvBitBlt's line holds its ROP, its target, and the rectangles
// of the target within its clip ("DrvBitBlt 61680 l,t,r,b parts 2: l,t,r,b l,t,r,b").
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/gdi/ddi_types.h"
#include "platform/gdi/eng_blt.h"
#include "platform/gdi/eng_brush.h"
#include "platform/gdi/eng_clip.h"
#include "platform/gdi/eng_halftone.h"
#include "platform/gdi/eng_palette.h"
#include "platform/gdi/eng_path.h"
#include "platform/gdi/eng_stretch.h"
#include "platform/gdi/eng_surface.h"
#include "platform/gdi/eng_text.h"
#include "platform/spooler/spooler_api.h"
#include "platform/text/wide_string.h"

#define TEST_DRIVER_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

struct TestPdev {
  HDEV hdev = nullptr;
  HANDLE printer = nullptr;
  bool device_surface = false;
  bool null_surface = false;
  bool wide_surface = false;  // 24 bits a pixel, 1-bit halftones
  LONG band_rows = 64;
  FLONG hooks = HOOK_BITBLT | HOOK_COPYBITS;
  LONG dpi = 300;
  ULONG ht_pattern = 0;
  long fail_band = 0;  // the DrvNextBand call (from 1) that fails; 0: none
  long next_bands = 0;
  LONG width = 0, height = 0;
  bool colour = false;
  HSURF surface = nullptr;
  HPALETTE palette = nullptr;
  LONG band_top = 0;
  std::vector<BYTE> page;  // PBM rows, 1 = black
  std::vector<BYTE> band;  // device surface band, PBM rows
  LONG row_bytes() const { return (width + 7) / 8; }
};

// The process-wide state of the driver: its PDEVs and the call log.
std::mutex g_mutex;
std::set<const TestPdev*> g_pdevs;
std::string g_log;

void log(const std::string& line) noexcept {
  try {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_log += line;
    g_log += '\n';
  } catch (...) {
    // A line that cannot be kept is dropped; the call itself goes on.
  }
}

void log(const char* name) noexcept {
  try {
    log(std::string(name));
  } catch (...) {
  }
}

void log(const char* name, long long number) noexcept {
  char line[96];
  std::snprintf(line, sizeof line, "%s %lld", name, number);
  try {
    log(std::string(line));
  } catch (...) {
  }
}

TestPdev* pdev_of(DHPDEV dhpdev) {
  std::lock_guard<std::mutex> lock(g_mutex);
  auto* p = reinterpret_cast<TestPdev*>(dhpdev);
  return g_pdevs.count(p) != 0 ? p : nullptr;
}

TestPdev* pdev_of(SURFOBJ* so) { return so == nullptr ? nullptr : pdev_of(so->dhpdev); }

std::string rect_text(const RECTL& r) {
  char b[64];
  std::snprintf(b, sizeof b, "%d,%d,%d,%d", r.left, r.top, r.right, r.bottom);
  return b;
}

void parse_options(TestPdev* p, const std::u16string& name) {
  std::string s = platform::utf16_to_utf8(name);
  std::size_t pos = 0;
  while (pos <= s.size()) {
    std::size_t end = s.find(';', pos);
    if (end == std::string::npos) end = s.size();
    std::string item = s.substr(pos, end - pos);
    std::size_t eq = item.find('=');
    if (eq != std::string::npos) {
      std::string key = item.substr(0, eq), value = item.substr(eq + 1);
      if (key == "surface") {
        p->device_surface = value == "device" || value == "device24" || value == "null";
        p->null_surface = value == "null";
        p->wide_surface = value == "device24";
      }
      if (key == "band") p->band_rows = std::clamp(std::atol(value.c_str()), 1L, 100000L);
      if (key == "hooks") p->hooks = std::strtoul(value.c_str(), nullptr, 0) & HOOK_FLAGS;
      if (key == "htpattern") p->ht_pattern = std::strtoul(value.c_str(), nullptr, 0) % 19;
      if (key == "failband") p->fail_band = std::atol(value.c_str());
    }
    pos = end + 1;
  }
}

// Paper in tenths of a millimetre.
void paper_of(const DEVMODEW* dm, LONG* w, LONG* h) {
  *w = 2159, *h = 2794;  // letter
  if ((dm->dmFields & DM_PAPERSIZE) != 0 && dm->dmPaperSize == 9) *w = 2100, *h = 2970;
  if ((dm->dmFields & DM_PAPERWIDTH) != 0 && dm->dmPaperWidth > 0) *w = dm->dmPaperWidth;
  if ((dm->dmFields & DM_PAPERLENGTH) != 0 && dm->dmPaperLength > 0) *h = dm->dmPaperLength;
  if ((dm->dmFields & DM_ORIENTATION) != 0 && dm->dmOrientation == DMORIENT_LANDSCAPE)
    std::swap(*w, *h);
}

bool is_black(const TestPdev* p, ULONG colour) {
  if (!p->colour && !p->wide_surface) return colour == 0;  // palette {black, white}
  ULONG r = (colour >> 16) & 0xFF, g = (colour >> 8) & 0xFF, b = colour & 0xFF;  // PAL_BGR
  return r * 299 + g * 587 + b * 114 < 128000;
}

// The halftone brush of a PAL_BGR colour, on the 8 x 8 matrix when the
// device's own does not tile 8 x 8 patterns.
std::unique_ptr<platform::gdi::EngBrush> halftone_of(const TestPdev* p, ULONG colour) {
  const ULONG side = platform::gdi::halftone_pattern_side(p->ht_pattern);
  const ULONG code = side <= 8 && 8 % side == 0 ? p->ht_pattern : 7;
  auto tone = platform::gdi::Halftone::create(HT_FORMAT_1BPP, code, nullptr, POINTL{0, 0});
  if (!tone) return nullptr;
  const ULONG rgb = ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  return platform::gdi::EngBrush::create_halftone(tone->darkness_of(rgb), code, 0x000000, 0xFFFFFF);
}

void set_pixel(TestPdev* p, LONG x, LONG y, bool black) {
  if (x < 0 || y < 0 || x >= p->width || y >= p->band_rows) return;
  BYTE& byte = p->band[std::size_t(y) * p->row_bytes() + x / 8];
  BYTE bit = static_cast<BYTE>(0x80 >> (x % 8));
  byte = black ? (byte | bit) : (byte & ~bit);
}

// The rectangles of a clip intersected with `r`, in batches of 8.
std::vector<RECTL> clipped(CLIPOBJ* pco, const RECTL& r) {
  std::vector<RECTL> out;
  auto add = [&](const RECTL& c) {
    RECTL i{std::max(c.left, r.left), std::max(c.top, r.top), std::min(c.right, r.right),
            std::min(c.bottom, r.bottom)};
    if (i.left < i.right && i.top < i.bottom) out.push_back(i);
  };
  if (pco == nullptr || pco->iDComplexity == DC_TRIVIAL) {
    add(r);
    return out;
  }
  if (pco->iDComplexity == DC_RECT) {
    add(pco->rclBounds);
    return out;
  }
  struct {
    ULONG c;
    RECTL arcl[8];
  } batch;
  CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, CD_ANY, 0);
  BOOL more;
  do {
    more = CLIPOBJ_bEnum(pco, sizeof batch, &batch.c);
    for (ULONG i = 0; i < batch.c; ++i) add(batch.arcl[i]);
  } while (more);
  return out;
}

void clear_band(TestPdev* p, SURFOBJ* so) {
  if (p->device_surface) {
    std::fill(p->band.begin(), p->band.end(), 0);
    return;
  }
  // Engine bitmap: white is palette index 1 (1 bit) or 0xFF bytes (24 bits).
  std::memset(so->pvBits, 0xFF, so->cjBits);
}

// The band's rows into the page, as PBM bits.
void take_band(TestPdev* p, SURFOBJ* so) {
  LONG rows = std::min(p->band_rows, p->height - p->band_top);
  LONG rb = p->row_bytes();
  for (LONG y = 0; y < rows; ++y) {
    BYTE* dst = p->page.data() + std::size_t(p->band_top + y) * rb;
    if (p->device_surface) {
      std::memcpy(dst, p->band.data() + std::size_t(y) * rb, rb);
      continue;
    }
    const BYTE* src = static_cast<const BYTE*>(so->pvScan0) + std::ptrdiff_t(y) * so->lDelta;
    if (!p->colour) {
      for (LONG i = 0; i < rb; ++i) dst[i] = static_cast<BYTE>(~src[i]);
    } else {
      std::fill(dst, dst + rb, 0);
      for (LONG x = 0; x < p->width; ++x) {
        const BYTE* px = src + std::size_t(x) * 3;  // blue, green, red
        if (px[2] * 299 + px[1] * 587 + px[0] * 114 < 128000) dst[x / 8] |= 0x80 >> (x % 8);
      }
    }
    if (p->width % 8 != 0) dst[rb - 1] &= static_cast<BYTE>(0xFF << (8 - p->width % 8));
  }
}

bool write_page(TestPdev* p) {
  char head[64];
  int n = std::snprintf(head, sizeof head, "P4\n%d %d\n", p->width, p->height);
  DWORD written = 0;
  if (!WritePrinter(p->printer, head, DWORD(n), &written)) return false;
  return WritePrinter(p->printer, p->page.data(), DWORD(p->page.size()), &written) != FALSE;
}

// ---- Hooks ------------------------------------------------------------------

DHPDEV EnablePDEV(DEVMODEW* dm, LPWSTR, ULONG patterns, HSURF* pattern_surfaces, ULONG cj_caps,
                  ULONG* caps, ULONG cj_dev_info, DEVINFO* dev_info, HDEV hdev, LPWSTR name,
                  HANDLE printer) {
  try {
    if (dm == nullptr || caps == nullptr || dev_info == nullptr || hdev == nullptr) return nullptr;
    auto p = std::make_unique<TestPdev>();
    p->hdev = hdev;
    p->printer = printer;
    if (name != nullptr) parse_options(p.get(), name);
    if ((dm->dmFields & DM_PRINTQUALITY) != 0 && dm->dmPrintQuality > 0)
      p->dpi = dm->dmPrintQuality;
    p->colour = (dm->dmFields & DM_COLOR) != 0 && dm->dmColor == 2;
    LONG w10, h10;
    paper_of(dm, &w10, &h10);
    p->width = LONG((std::int64_t(w10) * p->dpi + 127) / 254);
    p->height = LONG((std::int64_t(h10) * p->dpi + 127) / 254);
    if (p->width <= 0 || p->height <= 0 || p->width > 60000 || p->height > 60000) return nullptr;
    GDIINFO gi{};
    gi.ulVersion = 0x400;
    gi.ulTechnology = DT_RASPRINTER;
    gi.ulHorzSize = ULONG((w10 + 5) / 10);
    gi.ulVertSize = ULONG((h10 + 5) / 10);
    gi.ulHorzRes = ULONG(p->width);
    gi.ulVertRes = ULONG(p->height);
    gi.cBitsPixel = p->colour ? 24 : 1;
    gi.cPlanes = 1;
    gi.ulNumColors = p->colour ? 16 : 2;
    gi.ulLogPixelsX = gi.ulLogPixelsY = ULONG(p->dpi);
    gi.ulAspectX = gi.ulAspectY = ULONG(p->dpi);
    gi.ulAspectXY = ULONG(p->dpi * 1414 / 1000);
    gi.xStyleStep = gi.yStyleStep = 1;
    gi.denStyleStep = p->dpi / 25;
    gi.szlPhysSize = SIZEL{p->width, p->height};
    gi.ulHTOutputFormat = p->colour ? HT_FORMAT_24BPP : HT_FORMAT_1BPP;
    gi.ulHTPatternSize = p->ht_pattern;
    gi.flHTFlags = HT_FLAG_HAS_BLACK_DYE;
    std::memcpy(caps, &gi, std::min<std::size_t>(cj_caps, sizeof gi));
    ULONG mono[2] = {0x000000, 0xFFFFFF};
    p->palette = p->colour || p->wide_surface ? EngCreatePalette(PAL_BGR, 0, nullptr, 0, 0, 0)
                                              : EngCreatePalette(PAL_INDEXED, 2, mono, 0, 0, 0);
    if (p->palette == nullptr) return nullptr;
    DEVINFO di{};
    di.flGraphicsCaps = GCAPS_HALFTONE | GCAPS_MONO_DITHER;
    di.iDitherFormat = p->colour ? BMF_24BPP : BMF_1BPP;
    di.hpalDefault = p->palette;
    std::memcpy(dev_info, &di, std::min<std::size_t>(cj_dev_info, sizeof di));
    for (ULONG i = 0; pattern_surfaces != nullptr && i < patterns; ++i)
      pattern_surfaces[i] = nullptr;
    if (p->null_surface) {
      p->band_rows = p->height;
      p->hooks = HOOK_BITBLT | HOOK_STRETCHBLT | HOOK_TEXTOUT | HOOK_STROKEPATH | HOOK_FILLPATH |
                 HOOK_COPYBITS;
    } else {
      p->page.assign(std::size_t(p->row_bytes()) * p->height, 0);
      if (p->device_surface) p->band.assign(std::size_t(p->row_bytes()) * p->band_rows, 0);
    }
    log("DrvEnablePDEV " + std::to_string(p->width) + "x" + std::to_string(p->height) + " " +
        (p->colour ? "24" : "1") + (p->device_surface ? " device" : " bitmap"));
    // A devmode with bytes of its own behind the public part (as a
    // user-interface library's copy brings): their count and text.
    if (dm->dmDriverExtra > 0) {
      const char* extra = reinterpret_cast<const char*>(dm) + dm->dmSize;
      std::string text(extra, std::min<std::size_t>(dm->dmDriverExtra, 64));
      for (char& c : text)
        if (c < 0x20 || c > 0x7E) c = '.';
      log("DrvEnablePDEV extra " + std::to_string(dm->dmDriverExtra) + " " + text);
    }
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pdevs.insert(p.get());
    return reinterpret_cast<DHPDEV>(p.release());
  } catch (...) {
    return nullptr;
  }
}

void CompletePDEV(DHPDEV dhpdev, HDEV hdev) {
  if (TestPdev* p = pdev_of(dhpdev)) {
    p->hdev = hdev;
    log("DrvCompletePDEV");
  }
}

BOOL ResetPDEV(DHPDEV old_pdev, DHPDEV new_pdev) {
  TestPdev* from = pdev_of(old_pdev);
  TestPdev* to = pdev_of(new_pdev);
  if (from == nullptr || to == nullptr) return FALSE;
  log("DrvResetPDEV " + std::to_string(to->width) + "x" + std::to_string(to->height));
  return TRUE;
}

ULONG Escape(SURFOBJ* so, ULONG escape, ULONG cj_in, PVOID in, ULONG cj_out, PVOID out) {
  constexpr ULONG kSetCopyCount = 17;
  if (pdev_of(so) == nullptr) return 0;
  if (escape != kSetCopyCount) {
    // Any other escape is only noted, with its input as text.
    std::string text(static_cast<const char*>(in), in != nullptr ? std::min<ULONG>(cj_in, 64) : 0);
    for (char& c : text)
      if (c < 0x20 || c > 0x7E) c = '.';
    log("DrvEscape " + std::to_string(escape) + " " + text);
    return 0;
  }
  if (in == nullptr || cj_in < sizeof(DWORD)) return 0;
  DWORD copies;
  std::memcpy(&copies, in, sizeof copies);
  log("DrvEscape SETCOPYCOUNT", copies);
  if (out != nullptr && cj_out >= sizeof(DWORD)) std::memcpy(out, &copies, sizeof copies);
  return 1;
}

void DisablePDEV(DHPDEV dhpdev) {
  TestPdev* p = pdev_of(dhpdev);
  if (p == nullptr) return;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_pdevs.erase(p);
  }
  if (p->palette != nullptr) EngDeletePalette(p->palette);
  log("DrvDisablePDEV");
  delete p;
}

HSURF EnableSurface(DHPDEV dhpdev) {
  TestPdev* p = pdev_of(dhpdev);
  if (p == nullptr) return nullptr;
  SIZEL size{p->width, p->band_rows};
  ULONG format = p->colour || p->wide_surface ? BMF_24BPP : BMF_1BPP;
  HSURF s;
  FLONG hooks;
  if (p->device_surface) {
    s = EngCreateDeviceSurface(reinterpret_cast<DHSURF>(p), size, format);
    hooks = p->hooks;
  } else {
    s = reinterpret_cast<HSURF>(EngCreateBitmap(size, 0, format, 0, nullptr));
    hooks = 0;
  }
  if (s == nullptr) return nullptr;
  if (!EngAssociateSurface(s, p->hdev, hooks) || !EngMarkBandingSurface(s)) {
    EngDeleteSurface(s);
    return nullptr;
  }
  p->surface = s;
  log("DrvEnableSurface");
  return s;
}

void DisableSurface(DHPDEV dhpdev) {
  TestPdev* p = pdev_of(dhpdev);
  if (p == nullptr || p->surface == nullptr) return;
  EngDeleteSurface(p->surface);
  p->surface = nullptr;
  log("DrvDisableSurface");
}

BOOL StartDoc(SURFOBJ* so, LPWSTR doc_name, DWORD job) {
  TestPdev* p = pdev_of(so);
  if (p == nullptr) return FALSE;
  try {
    log("DrvStartDoc " + platform::utf16_to_utf8(doc_name != nullptr ? doc_name : u"") + " " +
        std::to_string(job));
  } catch (...) {
    return FALSE;
  }
  return TRUE;
}

BOOL EndDoc(SURFOBJ* so, FLONG fl) {
  if (pdev_of(so) == nullptr) return FALSE;
  log("DrvEndDoc", static_cast<long long>(fl));
  return TRUE;
}

BOOL StartPage(SURFOBJ* so) {
  TestPdev* p = pdev_of(so);
  if (p == nullptr) return FALSE;
  std::fill(p->page.begin(), p->page.end(), 0);
  log("DrvStartPage");
  return TRUE;
}

BOOL SendPage(SURFOBJ* so) {
  if (pdev_of(so) == nullptr) return FALSE;
  log("DrvSendPage");
  return TRUE;
}

BOOL StartBanding(SURFOBJ* so, POINTL* pt) {
  TestPdev* p = pdev_of(so);
  if (p == nullptr || pt == nullptr) return FALSE;
  p->band_top = 0;
  if (!p->null_surface) clear_band(p, so);
  *pt = POINTL{0, 0};
  log("DrvStartBanding 0");
  return TRUE;
}

BOOL NextBand(SURFOBJ* so, POINTL* pt) {
  TestPdev* p = pdev_of(so);
  if (p == nullptr || pt == nullptr) return FALSE;
  try {
    if (++p->next_bands == p->fail_band) {
      log("DrvNextBand failed");
      return FALSE;
    }
    if (p->null_surface) {
      *pt = POINTL{-1, -1};
      return TRUE;
    }
    take_band(p, so);
    p->band_top += p->band_rows;
    if (p->band_top >= p->height) {
      *pt = POINTL{-1, -1};
      log("DrvNextBand end");
      return write_page(p) ? TRUE : FALSE;
    }
    clear_band(p, so);
    *pt = POINTL{0, p->band_top};
    log("DrvNextBand", p->band_top);
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

BOOL BitBlt(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ* pco, XLATEOBJ* xlo,
            RECTL* rect, POINTL* src_point, POINTL* mask_point, BRUSHOBJ* brush,
            POINTL* brush_origin, ROP4 rop4) {
  try {
    TestPdev* p = pdev_of(target);
    if (p == nullptr || !p->device_surface || rect == nullptr) return FALSE;
    if (p->null_surface) return TRUE;
    std::vector<RECTL> parts = clipped(pco, *rect);
    std::string line = "DrvBitBlt ";
    line.append(std::to_string(rop4 & 0xFFFF)).append(" ").append(rect_text(*rect));
    line.append(" parts ").append(std::to_string(parts.size())).append(":");
    for (const RECTL& r : parts) line.append(" ").append(rect_text(r));
    log(line);
    bool black;
    switch (rop4 & 0xFFFF) {
      case 0x0000:
        black = true;
        break;  // BLACKNESS
      case 0xFFFF:
        black = false;
        break;      // WHITENESS
      case 0xF0F0:  // PATCOPY with a solid brush
        if (brush == nullptr || brush->iSolidColor == 0xFFFFFFFF) {
          return EngBitBlt(target, source, mask, pco, xlo, rect, src_point, mask_point, brush,
                           brush_origin, rop4);
        }
        if (p->wide_surface && (brush->iSolidColor & 0xFFFFFF) != 0 &&
            (brush->iSolidColor & 0xFFFFFF) != 0xFFFFFF) {
          const std::unique_ptr<platform::gdi::EngBrush> grey = halftone_of(p, brush->iSolidColor);
          if (!grey) return FALSE;
          return EngBitBlt(target, source, mask, pco, xlo, rect, src_point, mask_point, grey.get(),
                           brush_origin, rop4);
        }
        black = is_black(p, brush->iSolidColor);
        break;
      case 0xCCCC: {  // SRCCOPY from a 1-bit source
        if (source == nullptr || src_point == nullptr) return FALSE;
        if (source->iBitmapFormat != BMF_1BPP && p->wide_surface) {
          // Halftoned by the engine into 1-bit strips, which come back here.
          RECTL from{src_point->x, src_point->y, src_point->x + (rect->right - rect->left),
                     src_point->y + (rect->bottom - rect->top)};
          POINTL origin{0, 0};
          return EngStretchBlt(target, source, nullptr, pco, xlo, nullptr, &origin, rect, &from,
                               nullptr, HALFTONE);
        }
        if (source->iBitmapFormat != BMF_1BPP) {
          // The engine makes other formats into the device's; an image
          // already in it that the band cannot take is refused.
          if (source->iBitmapFormat == target->iBitmapFormat) return FALSE;
          return EngBitBlt(target, source, mask, pco, xlo, rect, src_point, mask_point, brush,
                           brush_origin, rop4);
        }
        for (const RECTL& r : parts) {
          for (LONG y = r.top; y < r.bottom; ++y) {
            LONG sy = src_point->y + (y - rect->top);
            if (sy < 0 || sy >= source->sizlBitmap.cy) continue;
            const BYTE* row =
                static_cast<const BYTE*>(source->pvScan0) + std::ptrdiff_t(sy) * source->lDelta;
            for (LONG x = r.left; x < r.right; ++x) {
              LONG sx = src_point->x + (x - rect->left);
              if (sx < 0 || sx >= source->sizlBitmap.cx) continue;
              ULONG index = (row[sx / 8] >> (7 - sx % 8)) & 1;
              set_pixel(p, x, y, is_black(p, XLATEOBJ_iXlate(xlo, index)));
            }
          }
        }
        return TRUE;
      }
      default:
        return EngBitBlt(target, source, mask, pco, xlo, rect, src_point, mask_point, brush,
                         brush_origin, rop4);
    }
    for (const RECTL& r : parts) {
      for (LONG y = r.top; y < r.bottom; ++y) {
        for (LONG x = r.left; x < r.right; ++x) set_pixel(p, x, y, black);
      }
    }
    return TRUE;
  } catch (...) {
    return FALSE;
  }
}

BOOL CopyBits(SURFOBJ* target, SURFOBJ* source, CLIPOBJ* pco, XLATEOBJ* xlo, RECTL* rect,
              POINTL* src_point) {
  TestPdev* p = pdev_of(target);
  if (p == nullptr) return FALSE;
  if (p->null_surface) return TRUE;
  log("DrvCopyBits");
  return BitBlt(target, source, nullptr, pco, xlo, rect, src_point, nullptr, nullptr, nullptr,
                0xCCCC);
}

BOOL TextOut(SURFOBJ* so, STROBJ* str, FONTOBJ* font, CLIPOBJ* pco, RECTL* extra, RECTL* opaque,
             BRUSHOBJ* fore, BRUSHOBJ* opaque_brush, POINTL* origin, MIX mix) {
  TestPdev* p = pdev_of(so);
  if (p == nullptr || str == nullptr) return FALSE;
  if (p->null_surface) return TRUE;
  try {
    log("DrvTextOut " + std::to_string(str->cGlyphs) +
        (str->pgp != nullptr ? " array " : " enum ") + rect_text(str->rclBkGround));
  } catch (...) {
    return FALSE;
  }
  return EngTextOut(so, str, font, pco, extra, opaque, fore, opaque_brush, origin, mix);
}

// Stretches and paths are drawn only by the null surface (which draws
// nothing); elsewhere the engine draws them.
BOOL StretchBlt(SURFOBJ* target, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                RECTL*, RECTL*, POINTL*, ULONG) {
  TestPdev* p = pdev_of(target);
  return p != nullptr && p->null_surface ? TRUE : FALSE;
}

BOOL StrokePath(SURFOBJ* so, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*, POINTL*, LINEATTRS*, MIX) {
  TestPdev* p = pdev_of(so);
  return p != nullptr && p->null_surface ? TRUE : FALSE;
}

BOOL FillPath(SURFOBJ* so, PATHOBJ* path, CLIPOBJ*, BRUSHOBJ* brush, POINTL*, MIX, FLONG) {
  TestPdev* p = pdev_of(so);
  if (p == nullptr) return FALSE;
  if (p->null_surface) return TRUE;
  try {
    RECTFX b{};
    if (path != nullptr) PATHOBJ_vGetBounds(path, &b);
    const std::string colour = brush == nullptr ? "none"
                               : brush->iSolidColor == 0xFFFFFFFF
                                   ? "pattern"
                                   : std::to_string(brush->iSolidColor);
    log("DrvFillPath " + colour + " " +
        rect_text(RECTL{b.xLeft >> 4, b.yTop >> 4, (b.xRight + 15) >> 4, (b.yBottom + 15) >> 4}));
  } catch (...) {
    return FALSE;
  }
  return FALSE;
}

// A realised brush of this driver: the hatch index, the table's entries,
// and the pattern's size.
struct TestRealizedBrush {
  ULONG hatch;
  ULONG entries;
  ULONG table[2];
  SIZEL pattern_size;
};

BOOL RealizeBrush(BRUSHOBJ* brush, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ*, XLATEOBJ* xlo,
                  ULONG hatch) {
  if (brush == nullptr || pdev_of(target) == nullptr || pattern == nullptr) return FALSE;
  auto* r =
      static_cast<TestRealizedBrush*>(BRUSHOBJ_pvAllocRbrush(brush, sizeof(TestRealizedBrush)));
  if (r == nullptr) return FALSE;
  r->hatch = hatch;
  r->entries = xlo != nullptr && (xlo->flXlate & XO_TABLE) != 0 ? xlo->cEntries : 0;
  for (ULONG i = 0; i < 2 && i < r->entries; ++i) r->table[i] = xlo->pulXlate[i];
  r->pattern_size = pattern->sizlBitmap;
  brush->pvRbrush = r;
  log("DrvRealizeBrush", hatch);
  return TRUE;
}

void DisableDriver() { log("DrvDisableDriver"); }

DRVFN g_hooks[] = {
    {INDEX_DrvEnablePDEV, reinterpret_cast<PFN>(&EnablePDEV)},
    {INDEX_DrvCompletePDEV, reinterpret_cast<PFN>(&CompletePDEV)},
    {INDEX_DrvResetPDEV, reinterpret_cast<PFN>(&ResetPDEV)},
    {INDEX_DrvEscape, reinterpret_cast<PFN>(&Escape)},
    {INDEX_DrvDisablePDEV, reinterpret_cast<PFN>(&DisablePDEV)},
    {INDEX_DrvEnableSurface, reinterpret_cast<PFN>(&EnableSurface)},
    {INDEX_DrvDisableSurface, reinterpret_cast<PFN>(&DisableSurface)},
    {INDEX_DrvStartDoc, reinterpret_cast<PFN>(&StartDoc)},
    {INDEX_DrvEndDoc, reinterpret_cast<PFN>(&EndDoc)},
    {INDEX_DrvStartPage, reinterpret_cast<PFN>(&StartPage)},
    {INDEX_DrvSendPage, reinterpret_cast<PFN>(&SendPage)},
    {INDEX_DrvStartBanding, reinterpret_cast<PFN>(&StartBanding)},
    {INDEX_DrvNextBand, reinterpret_cast<PFN>(&NextBand)},
    {INDEX_DrvBitBlt, reinterpret_cast<PFN>(&BitBlt)},
    {INDEX_DrvCopyBits, reinterpret_cast<PFN>(&CopyBits)},
    {INDEX_DrvTextOut, reinterpret_cast<PFN>(&TextOut)},
    {INDEX_DrvStretchBlt, reinterpret_cast<PFN>(&StretchBlt)},
    {INDEX_DrvStrokePath, reinterpret_cast<PFN>(&StrokePath)},
    {INDEX_DrvFillPath, reinterpret_cast<PFN>(&FillPath)},
    {INDEX_DrvRealizeBrush, reinterpret_cast<PFN>(&RealizeBrush)},
    {INDEX_DrvDisableDriver, reinterpret_cast<PFN>(&DisableDriver)},
};

}  // namespace

TEST_DRIVER_EXPORT BOOL DrvEnableDriver(ULONG engine_version, ULONG cj, DRVENABLEDATA* ded) {
  if (engine_version < DDI_DRIVER_VERSION_NT4 || cj < sizeof(DRVENABLEDATA) || ded == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  ded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  ded->c = sizeof g_hooks / sizeof g_hooks[0];
  ded->pdrvfn = g_hooks;
  log("DrvEnableDriver");
  return TRUE;
}

// Adds a line of the caller's own to the call log (a user-interface
// library's events among the driver's calls).
TEST_DRIVER_EXPORT void TestDriverNote(const char* line) {
  if (line != nullptr) log(line);
}

// Copies the call log (NUL-terminated, cut to the buffer) and empties it;
// answers the log's length.
TEST_DRIVER_EXPORT ULONG TestDriverTakeLog(char* buffer, ULONG size) {
  std::lock_guard<std::mutex> lock(g_mutex);
  ULONG n = static_cast<ULONG>(g_log.size());
  if (buffer != nullptr && size > 0) {
    ULONG k = std::min(n, size - 1);
    std::memcpy(buffer, g_log.data(), k);
    buffer[k] = '\0';
  }
  g_log.clear();
  return n;
}
