/*
 * Turns printer font metrics (PFM) images from the font records into the structures GDI asks a
 * driver for, and answers its font queries from them. DeviceFontsLoad reads the records, picks the
 * visible fonts and has DeviceFontBuild pack each of these into one heap block hung on the PDEV.
 * The query functions take a 1-based face number, find that block and scale its 1000-unit metrics
 * through the font's transform. Glyph sets are shared by the whole process under a lock, so
 * DeviceFontModuleStart has to run before the standard set can be handed out and
 * DeviceFontModuleEnd after its last use.
 */
#include "driver/render/DeviceFont.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>

#include "driver/common/RenderServices.h"
#include "driver/job/DAccess.h"
#include "driver/job/SubsFt.h"
#include "driver/render/DevFont.h"
#include "driver/render/Pdev.h"
#include "driver/render/SettingValues.h"
#include "driver/settings/base/Lib.h"
#include "driver/settings/base/PsMem.h"
#include "driver/settings/ddd/DFile.h"
#include "driver/settings/defaults/DAccess.h"
#include "platform/gdi/device_context.h"
#include "platform/gdi/eng_font.h"
#include "platform/gdi/eng_memory.h"
#include "platform/gdi/eng_resource.h"
#include "platform/gdi/eng_xform.h"
#include "platform/gdi/glyph_set.h"
#include "platform/system/heap.h"
#include "platform/text/code_page.h"

namespace {

constexpr BYTE kCharsetShiftJis = 128;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr std::size_t kNameChars = 32;       // wide characters kept of a face name
constexpr std::size_t kSecondNameKept = 80;  // ANSI bytes compared of second names

bool IsDbcsCharset(BYTE charSet) {
  return charSet == 128 || charSet == 129 || charSet == 134 || charSet == 136;
}

WORD ReadU16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }

// A NUL-terminated text starting at `offset` that ends inside the image.
const char* TextAt(const BYTE* pfm, DWORD length, std::uint64_t offset) {
  // This test comes first because length - offset below would wrap for an offset past the end.
  if (offset >= length) return nullptr;
  const void* end = std::memchr(pfm + offset, 0, length - offset);
  return end != nullptr ? reinterpret_cast<const char*>(pfm + offset) : nullptr;
}

// Compares by subtraction, so a large offset plus size cannot overflow: offset 90 with 20 bytes in
// a length of 100 fails because 20 > 10.
bool Fits(std::uint64_t offset, std::uint64_t bytes, DWORD length) {
  return offset <= length && bytes <= length - offset;
}

// The hexadecimal number of a text, as strtoul with base 16 reads it.
DWORD ParseHexId(const char* text) {
  // strtoul stops at the first character that is no hex digit, so "12g" gives 0x12, and a text
  // without digits gives 0, which PfmParse refuses.
  return static_cast<DWORD>(std::strtoul(text, nullptr, 16) & 0xFFFFFFFF);
}

}  // namespace

// Checks each offset against the length before using it. The names, extents and kerning pairs in
// the view point into `pfm`, so the view is good only while that memory lives; the header,
// extension and text metrics are copied out, which also avoids unaligned access. On false the view
// may be partly filled and must not be used.
bool PfmParse(const BYTE* pfm, DWORD length, PfmView* view) {
  if (pfm == nullptr || view == nullptr) return false;
  *view = PfmView{};
  if (!Fits(0, sizeof(PfmHeader) + sizeof(PfmExtension), length)) return false;
  view->pfm = pfm;
  view->length = length;
  std::memcpy(&view->header, pfm, sizeof(PfmHeader));
  std::memcpy(&view->extension, pfm + sizeof(PfmHeader), sizeof(PfmExtension));
  const PfmHeader& h = view->header;
  const PfmExtension& e = view->extension;
  // Names: the face name and, right after it, the second name.
  view->faceName = TextAt(pfm, length, h.dfFace);
  if (view->faceName == nullptr) return false;
  // The 64-bit sum keeps an offset near 4 GB from wrapping back into the image.
  view->secondName = TextAt(pfm, length, std::uint64_t{h.dfFace} + std::strlen(view->faceName) + 1);
  if (view->secondName == nullptr) return false;
  // An offset of 0 would point at the header itself; the extended metrics are required, while the
  // extent and kerning tables below may be absent.
  if (!Fits(e.dfExtMetricsOffset, sizeof(PfmExtTextMetric), length) || e.dfExtMetricsOffset == 0)
    return false;
  std::memcpy(&view->etm, pfm + e.dfExtMetricsOffset, sizeof(PfmExtTextMetric));
  if (e.dfExtentTable != 0) {
    if (h.dfLastChar < h.dfFirstChar) return false;
    const DWORD count = DWORD{h.dfLastChar} - h.dfFirstChar + 1;
    // The table holds one u16 per code: 0x20..0xFF gives 224 entries, 448 bytes. dfDefaultChar
    // counts from dfFirstChar, and FillWidths reads the table at that index, so it has to be below
    // the count.
    if (!Fits(e.dfExtentTable, std::uint64_t{count} * 2, length) || h.dfDefaultChar >= count)
      return false;
    view->extentCount = count;
    view->extents = pfm + e.dfExtentTable;
  }
  if (e.dfPairKernTable != 0) {
    // The table starts with a u16 count, which must itself fit before it can be read and used to
    // check the pairs after it.
    if (!Fits(e.dfPairKernTable, 2, length)) return false;
    const DWORD count = ReadU16(pfm + e.dfPairKernTable);
    if (!Fits(std::uint64_t{e.dfPairKernTable} + 2, std::uint64_t{count} * sizeof(PfmKernPair),
              length))
      return false;
    view->kernCount = count;
    view->kernPairs = pfm + e.dfPairKernTable + 2;
  }
  // The font id: 0 would end the PDEV's 0-terminated id list.
  if (e.dfDriverInfo == 0) return false;
  const char* info = TextAt(pfm, length, e.dfDriverInfo);
  if (info == nullptr) return false;
  view->fontId = ParseHexId(info);
  return view->fontId != 0;
}

namespace {

// Rounds n up to a multiple of a: Align(14, 4) is 17 / 4 * 4 = 16.
std::size_t Align(std::size_t n, std::size_t a) { return (n + a - 1) / a * a; }

// Wide characters of an ANSI name, at most kNameChars, without the NUL.
int WideLength(const char* name) {
  const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, nullptr, 0);
  // The returned count includes the NUL, so 1 is an empty name and 0 a failed conversion; both
  // give 0.
  return n <= 1 ? 0 : std::min<int>(n - 1, static_cast<int>(kNameChars));
}

// `out` needs room for chars + 1 characters. With no characters nothing is written, not even the
// NUL, so callers must pass zeroed memory.
void ToWide(const char* name, WCHAR* out, int chars) {
  if (chars <= 0) return;
  WCHAR buffer[256] = {};
  const int n = MultiByteToWideChar(CP_ACP, 0, name, -1, buffer, 255);
  for (int i = 0; i < chars && i < n; ++i) out[i] = buffer[i];
  out[chars] = 0;
}

UINT CodePageOfCharset(BYTE charSet) {
  // Charsets 1 (default) and 2 (symbol) are looked up as 0, the ANSI charset. With TCI_SRCCHARSET
  // the function takes the charset value itself in its pointer argument, hence the casts.
  DWORD source = (charSet == 1 || charSet == 2) ? 0 : charSet;
  CHARSETINFO info{};
  if (!TranslateCharsetInfo(reinterpret_cast<DWORD*>(static_cast<ULONG_PTR>(source)), &info,
                            TCI_SRCCHARSET))
    return 1252;
  return info.ciACP;
}

WCHAR ByteToWide(UINT codePage, BYTE byte) {
  const char in[2] = {static_cast<char>(byte), 0};
  WCHAR out[2] = {};
  // A byte that does not convert to exactly one character, as can happen with a lone lead byte of
  // a double-byte code page, gives 0.
  return MultiByteToWideChar(codePage, 0, in, 1, out, 2) == 1 ? out[0] : 0;
}

void FillWidths(const PfmView& v, WORD* widths) {
  const PfmHeader& h = v.header;
  if (v.extentCount != 0) {
    auto extent = [&](DWORD i) {
      const WORD w = ReadU16(v.extents + 2 * i);
      // Extents with the top bit set would turn negative as signed font units, so they count as 0.
      return w >= 0x8000 ? WORD{0} : w;
    };
    const WORD fallback = extent(h.dfDefaultChar);
    for (int c = 0; c < 256; ++c) widths[c] = fallback;
    for (DWORD i = 0; i < v.extentCount; ++i) widths[h.dfFirstChar + i] = extent(i);
    return;
  }
  WORD w = h.dfMaxWidth;
  if (IsDbcsCharset(h.dfCharSet)) w = static_cast<WORD>(w / 2);
  for (int c = 0; c < 256; ++c) widths[c] = w;
}

void FillPanose(IFIMETRICS* ifi, bool fixed, BYTE family) {
  PANOSE& p = ifi->panose;
  // Weight 400 gives 5 and 700 gives 8. usWinWeight must therefore be set before this call.
  p.bWeight = static_cast<BYTE>(ifi->usWinWeight / 100 + 1);
  p.bProportion = fixed ? 9 : 0;
  // By family (the high four bits): family type and serif style; modern
  // fonts also set the proportion.
  struct FamilyPanose {
    BYTE familyType;
    BYTE serifStyle;
  };
  static constexpr FamilyPanose kByFamily[] = {
      {0, 0},   // don't care
      {0, 0},   // roman
      {0, 11},  // swiss
      {0, 0},   // modern
      {3, 0},   // script
      {4, 0},   // decorative
  };
  const unsigned index = family >> 4;
  const FamilyPanose f = index < std::size(kByFamily) ? kByFamily[index] : FamilyPanose{1, 1};
  p.bFamilyType = f.familyType;
  p.bSerifStyle = f.serifStyle;
  // This replaces the 9 that a fixed-pitch font received above.
  if (index == 3) p.bProportion = 3;
}

// Describes a simulated style as a change from the finished metrics: bold raises weight 400 to 700
// and widens the average and maximum widths by one unit, while italic tilts the caret to 1:3. It
// copies from `ifi`, so those fields must already be filled.
void FillDiff(FONTDIFF* d, const IFIMETRICS* ifi, bool bold, bool italic) {
  d->bWeight = ifi->panose.bWeight;
  d->usWinWeight = ifi->usWinWeight;
  d->fsSelection = static_cast<FSHORT>(ifi->fsSelection);
  d->fwdAveCharWidth = ifi->fwdAveCharWidth;
  d->fwdMaxCharInc = ifi->fwdMaxCharInc;
  d->ptlCaret = ifi->ptlCaret;
  if (bold) {
    d->bWeight = static_cast<BYTE>(d->bWeight + 1);
    d->usWinWeight = static_cast<USHORT>(d->usWinWeight + 300);
    d->fsSelection = static_cast<FSHORT>(d->fsSelection | FM_SEL_BOLD);
    d->fwdAveCharWidth = static_cast<FWORD>(d->fwdAveCharWidth + 1);
    d->fwdMaxCharInc = static_cast<FWORD>(d->fwdMaxCharInc + 1);
  }
  if (italic) {
    d->fsSelection = static_cast<FSHORT>(d->fsSelection | FM_SEL_ITALIC);
    d->ptlCaret = {1, 3};
  }
}

// Sizes of the parts of one device font.
struct FontLayout {
  std::size_t ifiOffset;
  std::size_t faceOffset;    // from the IFIMETRICS
  std::size_t familyOffset;  // from the IFIMETRICS
  std::size_t simOffset;     // from the IFIMETRICS
  std::size_t ifiBytes;      // up to the end of the FONTSIM part
  std::size_t kernOffset;    // from the record start
  std::size_t dataOffset;
  std::size_t total;
  int faceChars;
  int familyChars;
};

// Plans a single block: the DeviceFont, the IFIMETRICS with its names and simulations, the kerning
// pairs, then a copy of the data. A face name of 6 characters takes (6 + 1) * 2 = 14 bytes, padded
// to 16 before the family name. The FONTSIM and the metrics start on multiples of 8.
FontLayout Layout(const PfmView& v, DWORD dataLength) {
  FontLayout l{};
  l.faceChars = WideLength(v.faceName);
  l.familyChars = WideLength(v.secondName);
  l.ifiOffset = Align(sizeof(DeviceFont), 8);
  l.faceOffset = sizeof(IFIMETRICS);
  l.familyOffset = l.faceOffset + Align((l.faceChars + 1) * sizeof(WCHAR), 4);
  l.simOffset = Align(l.familyOffset + Align((l.familyChars + 1) * sizeof(WCHAR), 4), 8);
  l.ifiBytes = l.simOffset + sizeof(FONTSIM) + 3 * sizeof(FONTDIFF);
  l.kernOffset = l.ifiOffset + l.ifiBytes;
  // One extra pair stays zero and ends the list, so a reader needs no count.
  l.dataOffset = l.kernOffset + (std::size_t{v.kernCount} + 1) * sizeof(FD_KERNINGPAIR);
  l.total = l.dataOffset + dataLength;
  return l;
}

// Translates the PFM fields into IFIMETRICS inside the block planned by Layout. The memory must be
// zeroed, since fields with nothing to say are left alone and fsSelection is built up with |=.
// `widths` has to be filled already, because a missing average is worked out from it.
void FillMetrics(const PfmView& v, const FontLayout& l, const WORD* widths, IFIMETRICS* ifi) {
  const PfmHeader& h = v.header;
  const PfmExtTextMetric& etm = v.etm;
  auto* base = reinterpret_cast<BYTE*>(ifi);
  ifi->cjThis = static_cast<ULONG>(l.ifiBytes);
  ifi->dpwszFaceName = static_cast<PTRDIFF>(l.faceOffset);
  ifi->dpwszFamilyName = static_cast<PTRDIFF>(l.familyOffset);
  // Style and unique names are empty: the family name's terminator.
  ifi->dpwszStyleName = static_cast<PTRDIFF>(l.familyOffset + l.familyChars * sizeof(WCHAR));
  ifi->dpwszUniqueName = ifi->dpwszStyleName;
  ifi->dpFontSim = static_cast<PTRDIFF>(l.simOffset);
  ToWide(v.faceName, reinterpret_cast<WCHAR*>(base + l.faceOffset), l.faceChars);
  ToWide(v.secondName, reinterpret_cast<WCHAR*>(base + l.familyOffset), l.familyChars);
  ifi->lItalicAngle = etm.etmSlant;
  ifi->jWinCharSet = h.dfCharSet;
  // In a PFM a low nibble of 0 means fixed pitch, whereas GDI uses 1 for fixed and 2 for variable,
  // so the nibble is recoded: 0x30 becomes 0x31 and 0x21 becomes 0x22.
  const bool fixed = (h.dfPitchAndFamily & 0x0F) == 0;
  ifi->jWinPitchAndFamily =
      static_cast<BYTE>((h.dfPitchAndFamily & 0xF0) | (fixed ? FIXED_PITCH : VARIABLE_PITCH));
  ifi->usWinWeight = (h.dfWeight == 0 || h.dfWeight > 1000) ? 400 : h.dfWeight;
  FLONG info = FM_INFO_RIGHT_HANDED | FM_INFO_NOT_CONTIGUOUS | FM_INFO_ARB_XFORMS;
  if (fixed) {
    // Double-byte fixed fonts mix half-width and full-width characters, so they do not claim a
    // constant width. MaxExtents relies on that flag to decide whether to report one advance for
    // the font.
    if (IsDbcsCharset(h.dfCharSet))
      info |= FM_INFO_DBCS_FIXED_PITCH | FM_INFO_OPTICALLY_FIXED_PITCH;
    else
      info |= FM_INFO_OPTICALLY_FIXED_PITCH | FM_INFO_CONSTANT_WIDTH;
  }
  ifi->flInfo = info;
  if (h.dfUnderline) ifi->fsSelection |= FM_SEL_UNDERSCORE;
  if (h.dfStrikeOut) ifi->fsSelection |= FM_SEL_STRIKEOUT;
  ifi->fsType = FM_NO_EMBEDDING;
  ifi->fwdUnitsPerEm = 1000;
  ifi->fwdLowestPPEm = etm.etmMinScale;
  const auto ascent = static_cast<FWORD>(h.dfAscent);
  ifi->fwdWinAscender = ascent;
  ifi->fwdMacAscender = ascent;
  ifi->fwdTypoAscender = ascent;
  // The descender makes up the em plus internal leading: ascent 880 with leading 80 gives 1000 +
  // 80 - 880 = 200. The Mac and typographic descenders carry the same distance as -200.
  ifi->fwdWinDescender = static_cast<FWORD>(1000 + h.dfInternalLeading - h.dfAscent);
  ifi->fwdMacDescender = static_cast<FWORD>(-ifi->fwdWinDescender);
  ifi->fwdTypoDescender = ifi->fwdMacDescender;
  // Only the external leading beyond the internal one counts: 100 and 80 leave 20, and 50 and 80
  // leave 0 instead of a negative gap.
  const auto gap = static_cast<FWORD>(
      std::max(0, static_cast<int>(h.dfExternalLeading) - static_cast<int>(h.dfInternalLeading)));
  ifi->fwdMacLineGap = gap;
  ifi->fwdTypoLineGap = gap;
  LONG average = h.dfAvgWidth;
  if (average == 0) {
    const int n = h.dfLastChar >= h.dfFirstChar ? h.dfLastChar - h.dfFirstChar + 1 : 0;
    LONG sum = 0;
    for (int c = h.dfFirstChar; c < h.dfFirstChar + n; ++c) sum += widths[c];
    // Adding n / 2 rounds to the nearest unit: widths 500 and 501 give (1001 + 1) / 2 = 501.
    average = n != 0 ? (sum + n / 2) / n : 0;
  }
  ifi->fwdAveCharWidth = static_cast<FWORD>(average);
  ifi->fwdMaxCharInc = static_cast<FWORD>(std::max<LONG>(h.dfMaxWidth, average));
  ifi->fwdCapHeight = etm.etmCapHeight;
  ifi->fwdXHeight = etm.etmXHeight;
  ifi->fwdSubscriptYSize = etm.etmSubScriptSize;
  ifi->fwdSubscriptYOffset = etm.etmSubScript;
  ifi->fwdSuperscriptYSize = etm.etmSuperScriptSize;
  ifi->fwdSuperscriptYOffset = etm.etmSuperScript;
  ifi->fwdUnderscoreSize = etm.etmUnderlineWidth;
  ifi->fwdUnderscorePosition = static_cast<FWORD>(-(etm.etmUnderlineWidth / 2));
  ifi->fwdStrikeoutSize = etm.etmStrikeOutWidth;
  // Tall lower-case ascents use a quarter and others a half: 900 gives 225, 700 gives 350.
  ifi->fwdStrikeoutPosition = static_cast<FWORD>(
      etm.etmLowerCaseAscent > 880 ? etm.etmLowerCaseAscent / 4 : etm.etmLowerCaseAscent / 2);
  ifi->chFirstChar = h.dfFirstChar;
  ifi->chLastChar = h.dfLastChar;
  if (h.dfCharSet == kCharsetShiftJis) {
    ifi->chBreakChar = 0x20;
    ifi->wcBreakChar = 0x20;
    // 0xA5 is the half-width katakana middle dot in Shift-JIS, and 0xFF65 is the same character in
    // Unicode.
    ifi->chDefaultChar = 0xA5;
    ifi->wcDefaultChar = 0xFF65;
    ifi->wcFirstChar = 0;
    ifi->wcLastChar = 0xFFE5;
  } else {
    // The PFM stores both characters relative to dfFirstChar: a break character of 0 with first
    // character 0x20 is the space.
    ifi->chDefaultChar = static_cast<BYTE>(h.dfDefaultChar + h.dfFirstChar);
    ifi->chBreakChar = static_cast<BYTE>(h.dfBreakChar + h.dfFirstChar);
    ifi->wcDefaultChar = ByteToWide(1252, ifi->chDefaultChar);
    ifi->wcBreakChar = ByteToWide(1252, ifi->chBreakChar);
    WCHAR low = 0xFFFF, high = 0;
    // The Unicode values of code page 1252 are not in byte order, so the limits come from
    // converting all 256 bytes; the highest is U+2122, from byte 0x99.
    for (int c = 0; c < 256; ++c) {
      const WCHAR w = ByteToWide(1252, static_cast<BYTE>(c));
      low = std::min(low, w);
      high = std::max(high, w);
    }
    ifi->wcFirstChar = low;
    ifi->wcLastChar = high;
  }
  ifi->ptlBaseline = {1, 0};
  ifi->ptlAspect = {h.dfHorizRes, h.dfVertRes};
  ifi->ptlCaret = etm.etmSlant != 0 ? POINTL{1, 2} : POINTL{0, 1};
  ifi->rclFontBox = {0, ifi->fwdTypoAscender, ifi->fwdMaxCharInc, ifi->fwdTypoDescender};
  std::memcpy(ifi->achVendId, "Unkn", 4);
  ifi->cKerningPairs = v.kernCount;
  FillPanose(ifi, fixed, h.dfPitchAndFamily);
  auto* sim = reinterpret_cast<FONTSIM*>(base + l.simOffset);
  auto* diffs = reinterpret_cast<FONTDIFF*>(sim + 1);
  sim->dpBold = static_cast<PTRDIFF>(sizeof(FONTSIM));
  sim->dpItalic = static_cast<PTRDIFF>(sizeof(FONTSIM) + sizeof(FONTDIFF));
  sim->dpBoldItalic = static_cast<PTRDIFF>(sizeof(FONTSIM) + 2 * sizeof(FONTDIFF));
  // Done last, because the copies take the widths, caret, weight and panose set above. Offsets in
  // the FONTSIM count from its own start.
  FillDiff(&diffs[0], ifi, true, false);
  FillDiff(&diffs[1], ifi, false, true);
  FillDiff(&diffs[2], ifi, true, true);
}

}  // namespace

// Offsets rather than pointers tie the block together. The result points into the font's block,
// belongs to it and ends with it.
IFIMETRICS* DeviceFontMetrics(const DeviceFont* font) {
  if (font == nullptr) return nullptr;
  return reinterpret_cast<IFIMETRICS*>(const_cast<BYTE*>(reinterpret_cast<const BYTE*>(font)) +
                                       font->ifiOffset);
}

// Builds one font from record data whose PFM starts after kDeviceFontDataHead bytes. `length`
// includes that head. The result is one allocation on the PDEV's heap, released by a single
// HeapFree. It keeps its own copy of `data`, so the caller may free the record afterwards.
DeviceFont* DeviceFontBuild(RmPdev* pdev, const BYTE* data, DWORD length) {
  if (pdev == nullptr || data == nullptr || length <= kDeviceFontDataHead) return nullptr;
  PfmView v{};
  if (!PfmParse(data + kDeviceFontDataHead, length - kDeviceFontDataHead, &v)) return nullptr;
  const FontLayout l = Layout(v, length);
  // totalSize and the offsets are 32-bit fields, so a larger block could not be described.
  if (l.total > 0xFFFFFFFFu) return nullptr;
  auto* bytes = static_cast<BYTE*>(HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, l.total));
  if (bytes == nullptr) return nullptr;
  auto* font = new (bytes) DeviceFont{};
  font->version = kDeviceFontVersion;
  font->totalSize = static_cast<DWORD>(l.total);
  font->ifiOffset = static_cast<DWORD>(l.ifiOffset);
  font->kernCount = v.kernCount;
  font->kernOffset = v.kernCount != 0 ? static_cast<DWORD>(l.kernOffset) : 0;
  font->dataLength = length;
  font->dataOffset = static_cast<DWORD>(l.dataOffset);
  font->fontId = v.fontId;
  font->etm = v.etm;
  // The order matters: FillMetrics reads these widths when the PFM gives no average.
  FillWidths(v, font->widths);
  FillMetrics(v, l, font->widths, reinterpret_cast<IFIMETRICS*>(bytes + l.ifiOffset));
  auto* pairs = reinterpret_cast<FD_KERNINGPAIR*>(bytes + l.kernOffset);
  const UINT codePage = CodePageOfCharset(v.header.dfCharSet);
  for (DWORD i = 0; i < v.kernCount; ++i) {
    PfmKernPair pair{};
    std::memcpy(&pair, v.kernPairs + i * sizeof pair, sizeof pair);
    pairs[i].wcFirst = ByteToWide(codePage, pair.first);
    pairs[i].wcSecond = ByteToWide(codePage, pair.second);
    pairs[i].fwdKern = pair.amount;
  }
  std::memcpy(bytes + l.dataOffset, data, length);
  // The cursor is opened on the block's own copy, because DeviceFontsLoad frees the source record
  // right after the build. If opening fails the font is still usable, and GlyphWidth then answers
  // with the average width.
  const BYTE* copy = bytes + l.dataOffset + kDeviceFontDataHead;
  font->widthTableFlag =
      DevFontOpen(copy, &font->cursor, length - kDeviceFontDataHead) == 0 && font->cursor.valid != 0
          ? 1
          : 0;
  return font;
}

// ------------------------------------------------------ font list loading

namespace {

struct FontEntry {
  DWORD id;
  bool visible;
  char secondName[kSecondNameKept + 1];
  WCHAR faceName[kNameChars + 1];
  BYTE pitchAndFamily;
  BYTE charSet;
  WORD weight;
  BYTE italic;
  DWORD ordinal;
};

bool InList(const WCHAR* list, const WCHAR* name) {
  if (list == nullptr || name == nullptr) return false;
  // The list is a run of NUL-terminated names closed by an empty one. Comparing length + 1
  // characters includes the terminator, so "Ab" does not match "Abc".
  for (const WCHAR* p = list; *p != 0; p += std::char_traits<char16_t>::length(p) + 1)
    if (std::char_traits<char16_t>::compare(p, name, std::char_traits<char16_t>::length(p) + 1) ==
        0)
      return true;
  return false;
}

// Reads the font record of ordinal n whole: 0 and the record, else the code.
int ReadFont(RmPdev* pdev, WORD n, DddRecord** record) {
  *record = nullptr;
  const int code =
      DAccessReadRecordByOrdinal(TRUE, pdev->modelFile, pdev->commonFile, kDddFont, n, record);
  if (code != kDddOk || *record == nullptr) {
    // A record that arrives along with an error is freed here, so the caller owns one only when
    // the result is kDddOk. Success without a record becomes kDddError.
    if (*record != nullptr) DAccessFreeRecord(reinterpret_cast<void**>(record), kDddFont);
    return code != kDddOk ? code : kDddError;
  }
  return kDddOk;
}

// Takes the smaller of the two sizes the record reports. The data belongs to the record and must
// not be used once that is freed.
const BYTE* FontData(const DddRecord* record, DWORD* length) {
  DWORD bytes = 0;
  const BYTE* data = DAccessFontGetInfo(record, &bytes);
  *length = std::min(bytes, DAccessGetFontDword56(record));
  return data;
}

// Uses the counts to free the elements before the arrays, then clears the fields, so a second call
// finds nothing to free. DeviceFontsLoad raises the counts only after an element is stored, which
// lets this also undo a half-finished load.
void FreeLoaded(RmPdev* pdev) {
  if (pdev->deviceFonts != nullptr) {
    for (DWORD i = 0; i < pdev->deviceFontCount; ++i)
      if (pdev->deviceFonts[i] != nullptr) HeapFree(pdev->heap, 0, pdev->deviceFonts[i]);
    HeapFree(pdev->heap, 0, pdev->deviceFonts);
  }
  if (pdev->fontNames != nullptr) {
    for (DWORD i = 0; i < pdev->fontNameCount; ++i)
      if (pdev->fontNames[i] != nullptr) HeapFree(pdev->heap, 0, pdev->fontNames[i]);
    HeapFree(pdev->heap, 0, pdev->fontNames);
  }
  if (pdev->fontIds != nullptr) HeapFree(pdev->heap, 0, pdev->fontIds);
  pdev->deviceFonts = nullptr;
  pdev->deviceFontCount = 0;
  pdev->fontNames = nullptr;
  pdev->fontIds = nullptr;
  pdev->fontNameCount = 0;
}

template <typename T>
T* HeapArray(HANDLE heap, std::size_t n) {
  // A request for 0 elements still allocates one, so null means failure alone. DeviceFontsLoad
  // needs this when no font is visible.
  return static_cast<T*>(HeapAlloc(heap, HEAP_ZERO_MEMORY, (n == 0 ? 1 : n) * sizeof(T)));
}

}  // namespace

// Replaces the PDEV's fonts and returns 1, or leaves the lists empty and returns 0. It goes over
// the records three times: to count them, to choose fonts, and to build. A record that does not
// parse is skipped, but a read or build failure abandons the whole load.
int DeviceFontsLoad(RmPdev* pdev) {
  if (pdev == nullptr) return 0;
  FreeLoaded(pdev);
  // Count the font records.
  DWORD count = 0;
  for (;;) {
    // Ordinals are 16-bit, so one more than 0xFFFF would wrap to 0.
    if (count == 0xFFFF) return 0;
    DddRecord* record = nullptr;
    const int code = ReadFont(pdev, static_cast<WORD>(count + 1), &record);
    if (code != kDddOk) {
      // Not-found marks the normal end of the numbering; other codes are real failures.
      if (code != kDddNotFound) return 0;
      break;
    }
    if (DAccessFreeRecord(reinterpret_cast<void**>(&record), kDddFont) != 0) return 0;
    ++count;
  }
  if (count == 0) return 0;
  // Enumerate: which fonts fit, and which of them are visible.
  auto* entries = static_cast<FontEntry*>(PSMEM_ALLOC(sizeof(FontEntry) * count));
  if (entries == nullptr) return 0;
  WCHAR* trueType = SystemTrueTypeNames();
  DWORD kept = 0, visible = 0;
  const char* lastVisibleSecond = nullptr;
  bool failed = false;
  for (DWORD n = 1; n <= count && !failed; ++n) {
    DddRecord* record = nullptr;
    if (ReadFont(pdev, static_cast<WORD>(n), &record) != kDddOk) {
      failed = true;
      break;
    }
    DWORD length = 0;
    const BYTE* data = FontData(record, &length);
    PfmView v{};
    if (data != nullptr && length > kDeviceFontDataHead &&
        PfmParse(data + kDeviceFontDataHead, length - kDeviceFontDataHead, &v)) {
      FontEntry& e = entries[kept];
      e = FontEntry{};
      e.id = v.fontId;
      e.ordinal = n;
      // Copies at most 80 bytes into an 81-byte zeroed field, so the text stays terminated. Long
      // second names are thus compared by their first 80 bytes.
      std::strncpy(e.secondName, v.secondName, kSecondNameKept);
      ToWide(v.faceName, e.faceName, WideLength(v.faceName));
      e.pitchAndFamily = v.header.dfPitchAndFamily;
      e.charSet = v.header.dfCharSet;
      e.weight = v.header.dfWeight;
      e.italic = v.header.dfItalic;
      const DddWideText* recordName = DAccessRecordName(record);
      // Compares with the last visible font only, not with all earlier ones. For second names A,
      // A, B, A, with none installed as TrueType, the second font is hidden and the fourth is
      // visible again.
      const bool sameSecond =
          lastVisibleSecond != nullptr && std::strcmp(lastVisibleSecond, e.secondName) == 0;
      const bool isTrueType = recordName != nullptr && recordName->text != nullptr &&
                              InList(trueType, recordName->text);
      e.visible = !sameSecond && !isTrueType;
      if (e.visible) {
        // This pointer stays good because `entries` is allocated once at full size and never
        // moves.
        lastVisibleSecond = e.secondName;
        ++visible;
      }
      ++kept;
    }
    DAccessFreeRecord(reinterpret_cast<void**>(&record), kDddFont);
  }
  if (trueType != nullptr) PSMEM_FREE(trueType);
  if (failed || kept == 0) {
    PSMEM_FREE(entries);
    return 0;
  }
  // Build the table, the name list and the id array.
  pdev->fontIds = HeapArray<DWORD>(pdev->heap, kept + 1);
  pdev->fontNames = HeapArray<DeviceFontName*>(pdev->heap, kept);
  pdev->deviceFonts = HeapArray<DeviceFont*>(pdev->heap, visible);
  failed = pdev->fontIds == nullptr || pdev->fontNames == nullptr || pdev->deviceFonts == nullptr;
  // Ids and names are stored at the same index for each kept font, but only visible fonts get a
  // DeviceFont. Face numbers therefore count visible fonts and do not index the name list.
  for (DWORD i = 0; i < kept && !failed; ++i) {
    const FontEntry& e = entries[i];
    pdev->fontIds[i] = e.id;
    auto* name = static_cast<DeviceFontName*>(
        HeapAlloc(pdev->heap, HEAP_ZERO_MEMORY, sizeof(DeviceFontName) + sizeof e.faceName));
    if (name == nullptr) {
      failed = true;
      break;
    }
    // The face name sits in the same allocation, right behind the structure, so freeing the
    // structure frees both.
    auto* face = reinterpret_cast<WCHAR*>(name + 1);
    std::memcpy(face, e.faceName, sizeof e.faceName);
    name->faceName = face;
    name->pitchAndFamily = e.pitchAndFamily;
    name->charSet = e.charSet;
    name->weight = e.weight;
    name->italic = e.italic;
    pdev->fontNames[pdev->fontNameCount++] = name;
    if (!e.visible) continue;
    DddRecord* record = nullptr;
    // The record was released after the choosing pass and has to be read again by its ordinal.
    if (ReadFont(pdev, static_cast<WORD>(e.ordinal), &record) != kDddOk) {
      failed = true;
      break;
    }
    DWORD length = 0;
    const BYTE* data = FontData(record, &length);
    DeviceFont* font = DeviceFontBuild(pdev, data, length);
    DAccessFreeRecord(reinterpret_cast<void**>(&record), kDddFont);
    if (font == nullptr) {
      failed = true;
      break;
    }
    pdev->deviceFonts[pdev->deviceFontCount++] = font;
  }
  PSMEM_FREE(entries);
  if (failed) {
    FreeLoaded(pdev);
    return 0;
  }
  return 1;
}

const DeviceFontName* DeviceFontFindName(const RmPdev* pdev, DWORD id) {
  if (pdev == nullptr || pdev->fontIds == nullptr || pdev->fontNames == nullptr) return nullptr;
  // Hidden fonts are found too, since they have names and ids. If two fonts share an id, the first
  // one wins.
  for (DWORD i = 0; i < pdev->fontNameCount; ++i)
    if (pdev->fontIds[i] == id) return pdev->fontNames[i];
  return nullptr;
}

// ------------------------------------------------------ TrueType names

namespace {

int EnumerateFamily(HDC dc, const WCHAR* face, FONTENUMPROCW callback, LPARAM data) {
  return EnumFontFamiliesW(dc, face, callback, data);
}

}  // namespace

// Returns the collected names as one list in the form InList walks, or null if a step fails. The
// caller owns it and frees it with PSMEM_FREE. DeviceFontsLoad goes on without a list, and then no
// font is hidden as TrueType.
WCHAR* SystemTrueTypeNames() {
  HDC dc = GetDC(nullptr);
  if (dc == nullptr) return nullptr;
  SubsFtState* state = SubsFtNewState(dc, EnumerateFamily);
  WCHAR* list = nullptr;
  if (state != nullptr) {
    EnumFontFamiliesW(dc, nullptr, SubsFtFamilyProc, reinterpret_cast<LPARAM>(state));
    if (state->success != 0) {
      // The added character leaves an empty string after the last name, which ends the list.
      const std::size_t chars = state->totalBytes / sizeof(WCHAR) + 1;
      list = static_cast<WCHAR*>(PSMEM_ALLOC(chars * sizeof(WCHAR)));
      if (list != nullptr) {
        std::memset(list, 0, chars * sizeof(WCHAR));
        WCHAR* p = list;
        for (SubsFtName* n = state->head; n != nullptr; n = n->next) {
          const std::size_t len = std::char_traits<char16_t>::length(n->name);
          std::memcpy(p, n->name, len * sizeof(WCHAR));
          p += len + 1;
        }
      }
    }
    SubsFtFreeList(&state);
  }
  ReleaseDC(nullptr, dc);
  return list;
}

// ------------------------------------------------------------ glyph sets

namespace {

// The lock guards both pointers. They come from different allocators, so DeviceFontModuleEnd must
// free `standard` with EngFreeMem and `shiftJis` with PSMEM_FREE.
struct GlyphSets {
  std::mutex lock;
  FD_GLYPHSET* standard = nullptr;
  FD_GLYPHSET* shiftJis = nullptr;
};

GlyphSets& Sets() {
  static GlyphSets sets;
  return sets;
}

constexpr std::size_t kGlyphSetHead = offsetof(FD_GLYPHSET, awcrun);

}  // namespace

// Checks a stored glyph set and returns a copy with its run pointers filled in, owned by the
// caller and freed with PSMEM_FREE. The image is the head, the runs and then one handle per glyph,
// and its size must match that sum exactly. With runs of 3 and 5 glyphs there are 8 handles, and
// the second run's pointer starts 3 handles in.
FD_GLYPHSET* DeviceFontGlyphSetFromImage(const BYTE* image, std::size_t size) {
  if (image == nullptr || size < kGlyphSetHead) return nullptr;
  FD_GLYPHSET head{};
  std::memcpy(&head, image, kGlyphSetHead);
  if (head.cRuns == 0 || head.cjThis != size) return nullptr;
  const std::uint64_t runsEnd = kGlyphSetHead + std::uint64_t{head.cRuns} * sizeof(WCRUN);
  if (runsEnd > size) return nullptr;
  std::uint64_t handles = 0;
  DWORD previousEnd = 0;
  for (ULONG r = 0; r < head.cRuns; ++r) {
    WCRUN run{};
    std::memcpy(&run, image + kGlyphSetHead + r * sizeof(WCRUN), sizeof run);
    // Runs ascend and stay within the 16-bit characters.
    if (run.cGlyphs == 0 || run.wcLow < previousEnd || DWORD{run.wcLow} + run.cGlyphs > 0x10000)
      return nullptr;
    previousEnd = DWORD{run.wcLow} + run.cGlyphs;
    handles += run.cGlyphs;
  }
  if (handles != head.cGlyphsSupported || runsEnd + handles * sizeof(HGLYPH) != size)
    return nullptr;
  auto* copy = static_cast<BYTE*>(PSMEM_ALLOC(size));
  if (copy == nullptr) return nullptr;
  std::memcpy(copy, image, size);
  auto* set = reinterpret_cast<FD_GLYPHSET*>(copy);
  auto* next = reinterpret_cast<HGLYPH*>(copy + runsEnd);
  for (ULONG r = 0; r < set->cRuns; ++r) {
    // phg is an address and cannot be stored in the image, so the stored value is overwritten with
    // the place of this run's handles in the copy.
    set->awcrun[r].phg = next;
    next += set->awcrun[r].cGlyphs;
  }
  return set;
}

BOOL DeviceFontModuleStart() {
  GlyphSets& s = Sets();
  std::lock_guard<std::mutex> hold(s.lock);
  // A repeated call keeps the set already made, so it neither leaks nor replaces one in use.
  if (s.standard == nullptr) s.standard = EngComputeGlyphSet(0, 0, 256);
  return s.standard != nullptr ? TRUE : FALSE;
}

void DeviceFontModuleEnd() {
  GlyphSets& s = Sets();
  std::lock_guard<std::mutex> hold(s.lock);
  if (s.shiftJis != nullptr) PSMEM_FREE(s.shiftJis);
  if (s.standard != nullptr) EngFreeMem(s.standard);
  s.shiftJis = nullptr;
  s.standard = nullptr;
}

// Returns a set shared by the process; the caller must not free it. Other charsets get the
// standard set, which is null until DeviceFontModuleStart has succeeded.
FD_GLYPHSET* DeviceFontGlyphSet(RmPdev* pdev, ULONG face) {
  if (pdev == nullptr || face == 0 || face > pdev->deviceFontCount) return nullptr;
  const IFIMETRICS* ifi = DeviceFontMetrics(pdev->deviceFonts[face - 1]);
  GlyphSets& s = Sets();
  std::lock_guard<std::mutex> hold(s.lock);
  if (ifi->jWinCharSet != kCharsetShiftJis) return s.standard;
  // Loaded at the first request. If that fails the pointer stays null and the next request tries
  // again.
  if (s.shiftJis == nullptr) {
    ULONG size = 0;
    const auto* image = static_cast<const BYTE*>(EngFindResource(
        LibGetResourceInstance(), kGlyphSetResourceShiftJis, kGlyphSetResourceType, &size));
    if (image != nullptr) s.shiftJis = DeviceFontGlyphSetFromImage(image, size);
  }
  return s.shiftJis;
}

// --------------------------------------------------------------- queries

namespace {

const DeviceFont* FontOfFace(RmPdev* pdev, ULONG face) {
  if (pdev->deviceFonts == nullptr) return nullptr;
  // Faces count from 1, so FaceValid must have passed first; face 0 would wrap the index.
  return pdev->deviceFonts[face - 1];
}

bool FaceValid(RmPdev* pdev, ULONG face) { return face >= 1 && face <= pdev->deviceFontCount; }

// A notional vector through the font transform, in 28.4 device units.
POINTL Apply(XFORMOBJ* xform, LONG x, LONG y) {
  POINTL in{x, y}, out{0, 0};
  // A failed transform gives a zero vector, which is why MaxExtents raises the lengths it divides
  // by to at least 1.
  if (!XFORMOBJ_bApplyXform(xform, XF_LTOFX, 1, &in, &out)) return POINTL{0, 0};
  return out;
}

LONG Length(POINTL p) { return IntHypot(p.x, p.y); }
// Rounds 28.4 values to whole pixels, halves upward: 872 (54.5 pixels) becomes 880, which is 55,
// and 871 becomes 864, which is 54.
FIX RoundPixels(LONG fix) { return (fix + 8) & ~0xF; }

// The width of a glyph: the width table's, else the average width.
LONG GlyphWidth(const DeviceFont* font, HGLYPH glyph) {
  const IFIMETRICS* ifi = DeviceFontMetrics(font);
  if (font->widthTableFlag != 0) {
    // The lookup takes a writable cursor although the font itself is const here.
    auto* cursor = const_cast<DevFontCursor*>(&font->cursor);
    const WORD width = DevFontGetWidth(cursor, static_cast<WORD>(glyph & 0xFFFF));
    if (width != kDevFontNoWidth) return width;
  }
  return ifi->fwdAveCharWidth;
}

LONG ScaledAdvance(XFORMOBJ* xform, LONG width) {
  // Measuring 4096 units instead of one keeps precision. If they span 6554 in 28.4, a width of 500
  // gives 6554 * 500 / 4096 = 800, or 50 pixels. The product is taken in 64 bits so it cannot
  // overflow.
  const LONG length = Length(Apply(xform, 4096, 0));
  return RoundPixels(static_cast<LONG>(static_cast<std::int64_t>(length) * width / 4096));
}

// Fills the realized metrics of a font under one transform and returns their size. Unit vectors
// for the baseline and the side come from transforming one em along each axis. Leading is worked
// out from the point size, so it depends on the device's vertical resolution.
LONG MaxExtents(RmPdev* pdev, const DeviceFont* font, XFORMOBJ* xform, FD_DEVICEMETRICS* m) {
  const IFIMETRICS* ifi = DeviceFontMetrics(font);
  *m = FD_DEVICEMETRICS{};
  const LONG em = ifi->fwdUnitsPerEm;
  const POINTL base = Apply(xform, em, 0);
  const LONG baseLength = std::max<LONG>(1, Length(base));
  m->flRealizedType = 0;
  m->pteBase = {static_cast<FLOATL>(base.x) / baseLength, static_cast<FLOATL>(base.y) / baseLength};
  const POINTL side = Apply(xform, 0, -em);
  const LONG height = std::max<LONG>(1, Length(side));
  m->pteSide = {static_cast<FLOATL>(side.x) / height, static_cast<FLOATL>(side.y) / height};
  const LONG pixels = std::abs(height / 16);
  LONG yDpi = pdev->settings.devmode.dmPublic.dmYResolution;
  if (yDpi <= 0) yDpi = 1;  // no resolution: points cannot be worked out
  // An em of 100 pixels at 600 dpi is 100 * 72 / 600 = 12 points.
  const LONG points = static_cast<LONG>(static_cast<std::int64_t>(pixels) * 72 / yDpi);
  const BYTE family = ifi->jWinPitchAndFamily;
  LONG underline = 0;
  // These are bit tests on the family nibble, so 0x30 also takes the first branch and gets 2.
  if ((family & 0x10) != 0)
    underline = 2;
  else if ((family & 0x20) != 0)
    underline = points <= 12 ? 2 : (points == 13 ? 3 : 4);
  else
    underline = em != 0 ? points * 196 / em : 0;
  const RECTL& box = ifi->rclFontBox;
  // A box from 880 to -200 exceeds the 1000-unit em by 80, which is 8 pixels at 100 pixels per em.
  const LONG internal = em != 0 ? std::max<LONG>(0, (box.top - box.bottom - em) * pixels / em) : 0;
  const bool fixed = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0 ||
                     (ifi->jWinPitchAndFamily & 0x03) == FIXED_PITCH;
  const bool dbcsFixed = (ifi->flInfo & FM_INFO_DBCS_FIXED_PITCH) != 0;
  // With 2 points at 600 dpi and 8 pixels of internal leading this is (1200 / 72 - 8) * 16 = 128,
  // that is 8 pixels in 28.4.
  LONG external = (underline * yDpi / 72 - internal) * 16;
  if (external < 0 || fixed) external = 0;
  m->lNonLinearExtLeading = dbcsFixed ? 0 : external;
  m->lNonLinearIntLeading = (fixed || dbcsFixed) ? 0 : internal;
  m->cxMax = static_cast<ULONG>(Length(Apply(xform, ifi->fwdMaxCharInc, 0)));
  m->lD = (ifi->flInfo & FM_INFO_CONSTANT_WIDTH) != 0 ? static_cast<LONG>(m->cxMax) : 0;
  m->fxMaxAscender = RoundPixels(Length(Apply(xform, 0, box.top)));
  LONG descent = std::abs(box.bottom);
  // box.bottom is normally negative, so this reduces to em - top: 200 + 1000 - 880 - 200 = 120.
  // Ascent and descent then add up to one em for single-byte fixed fonts.
  if (fixed && !dbcsFixed) descent = std::max<LONG>(0, descent + em - box.top + box.bottom);
  m->fxMaxDescender = RoundPixels(Length(Apply(xform, 0, descent)));
  m->ptlUnderline1 = Apply(xform, 0, -ifi->fwdUnderscorePosition);
  m->ptlStrikeOut = Apply(xform, 0, -ifi->fwdStrikeoutPosition);
  m->ptlULThickness = Apply(xform, 0, ifi->fwdUnderscoreSize);
  m->ptlSOThickness = m->ptlULThickness;
  return kQueryMaxExtentsSize;
}

// A length has no sign, so it is put back from the notional coordinate: a box bottom of -200 gives
// a negative ink bottom.
LONG SignedLength(POINTL p, LONG sign) { return sign < 0 ? -Length(p) : Length(p); }

}  // namespace

// The metrics returned belong to the PDEV's font and last until its fonts are freed or loaded
// again. The id is set to 0 even on failure.
IFIMETRICS* DrvQueryFontImpl(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG_PTR* id) {
  if (id != nullptr) *id = 0;
  auto* pdev = reinterpret_cast<RmPdev*>(dhpdev);
  if (!PdevIsValid(pdev) || !FaceValid(pdev, face)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DeviceFont* font = FontOfFace(pdev, face);
  return font != nullptr ? DeviceFontMetrics(font) : nullptr;
}

PVOID DrvQueryFontTreeImpl(DHPDEV dhpdev, ULONG_PTR, ULONG face, ULONG mode, ULONG_PTR* id) {
  if (id != nullptr) *id = 0;
  auto* pdev = reinterpret_cast<RmPdev*>(dhpdev);
  if (!PdevIsValid(pdev) || !FaceValid(pdev, face)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const DeviceFont* font = FontOfFace(pdev, face);
  if (font == nullptr) return nullptr;
  // A font without pairs returns null with no error set. Otherwise the list inside the font block
  // is returned, ended by its zero pair.
  if (mode == QFT_KERNPAIRS) {
    if (font->kernCount == 0) return nullptr;
    return const_cast<BYTE*>(reinterpret_cast<const BYTE*>(font)) + font->kernOffset;
  }
  if (mode == QFT_GLYPHSET) return DeviceFontGlyphSet(pdev, face);
  SetLastError(ERROR_INVALID_PARAMETER);
  return nullptr;
}

// Answers two modes: the font's maximum extents and the metrics of one glyph. No glyph bitmap is
// produced. A null font object returns 0, while a bad PDEV or face, or an unsupported mode,
// returns DDI_ERROR.
LONG DrvQueryFontDataImpl(DHPDEV dhpdev, FONTOBJ* fo, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                          PVOID buffer, ULONG size) {
  if (fo == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto* pdev = reinterpret_cast<RmPdev*>(dhpdev);
  if (!PdevIsValid(pdev) || !FaceValid(pdev, fo->iFace)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return static_cast<LONG>(DDI_ERROR);
  }
  const DeviceFont* font = FontOfFace(pdev, fo->iFace);
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(fo);
  if (font == nullptr || xform == nullptr) return static_cast<LONG>(DDI_ERROR);
  if (mode == QFD_MAXEXTENTS) {
    // A null buffer asks how much room is needed.
    if (buffer == nullptr) return kQueryMaxExtentsSize;
    if (size < sizeof(FD_DEVICEMETRICS)) return static_cast<LONG>(DDI_ERROR);
    return MaxExtents(pdev, font, xform, static_cast<FD_DEVICEMETRICS*>(buffer));
  }
  if (mode != QFD_GLYPHANDBITMAP) return static_cast<LONG>(DDI_ERROR);
  if (data == nullptr) return 0;
  const IFIMETRICS* ifi = DeviceFontMetrics(font);
  const LONG width = GlyphWidth(font, glyph);
  *data = GLYPHDATA{};
  data->hg = glyph;
  data->fxInkBottom =
      RoundPixels(SignedLength(Apply(xform, 0, ifi->rclFontBox.bottom), ifi->rclFontBox.bottom));
  data->fxInkTop =
      RoundPixels(SignedLength(Apply(xform, 0, ifi->rclFontBox.top), ifi->rclFontBox.top));
  // fxD is the length of the advance, while ptqD keeps its direction by scaling x and y
  // separately, which matters for rotated text. The low parts stay 0 from the clearing above.
  const POINTL unit = Apply(xform, 4096, 0);
  data->fxD = ScaledAdvance(xform, width);
  data->fxAB = data->fxD;
  data->fxA = 0;
  data->ptqD.x.u.HighPart =
      RoundPixels(static_cast<LONG>(static_cast<std::int64_t>(unit.x) * width / 4096));
  data->ptqD.y.u.HighPart =
      RoundPixels(static_cast<LONG>(static_cast<std::int64_t>(unit.y) * width / 4096));
  return 0;
}

// Writes one 28.4 advance per glyph, rounded to whole pixels by the same steps as fxD in
// DrvQueryFontDataImpl, so the two queries agree. Both accepted modes give the same widths.
BOOL DrvQueryAdvanceWidthsImpl(DHPDEV dhpdev, FONTOBJ* fo, ULONG mode, HGLYPH* glyphs, PVOID widths,
                               ULONG count) {
  auto* pdev = reinterpret_cast<RmPdev*>(dhpdev);
  if (fo == nullptr || glyphs == nullptr || widths == nullptr || !PdevIsValid(pdev) ||
      (mode != QAW_GETWIDTHS && mode != QAW_GETEASYWIDTHS)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // An empty request succeeds before the face is checked.
  if (count == 0) return TRUE;
  if (!FaceValid(pdev, fo->iFace)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DeviceFont* font = FontOfFace(pdev, fo->iFace);
  XFORMOBJ* xform = FONTOBJ_pxoGetXform(fo);
  if (font == nullptr || xform == nullptr) return FALSE;
  auto* out = static_cast<USHORT*>(widths);
  for (ULONG i = 0; i < count; ++i)
    out[i] = static_cast<USHORT>(ScaledAdvance(xform, GlyphWidth(font, glyphs[i])));
  return TRUE;
}
