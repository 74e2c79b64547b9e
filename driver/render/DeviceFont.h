// Device fonts: the printer's resident fonts, read at enabling from the font
// records of the driver data (each a 6-byte head and a printer font metrics
// image) into records in the PDEV's heap, and GDI's four font queries
// answered from them. The module also owns the two process-wide glyph sets
// (the default single-byte set and the Shift-JIS set of the resource file)
// and the font lock that guards them.
//
// Every offset and count of a metrics image is checked against the font
// record's length before it is read; a font that does not fit is left out
// and the PDEV goes on without it.
#pragma once

#include <cstddef>

#include "driver/common/RenderRecords.h"
#include "driver/common/RmPdev.h"
#include "platform/gdi/ddi_types.h"

// ------------------------------------------------- printer font metrics

#pragma pack(push, 1)
struct PfmHeader {
  WORD dfVersion;
  DWORD dfSize;
  char dfCopyright[60];
  WORD dfType;
  WORD dfPoints;
  WORD dfVertRes;
  WORD dfHorizRes;
  WORD dfAscent;
  WORD dfInternalLeading;
  WORD dfExternalLeading;
  BYTE dfItalic;
  BYTE dfUnderline;
  BYTE dfStrikeOut;
  WORD dfWeight;
  BYTE dfCharSet;
  WORD dfPixWidth;
  WORD dfPixHeight;
  BYTE dfPitchAndFamily;
  WORD dfAvgWidth;
  WORD dfMaxWidth;
  BYTE dfFirstChar;
  BYTE dfLastChar;
  BYTE dfDefaultChar;
  BYTE dfBreakChar;
  WORD dfWidthBytes;
  DWORD dfDevice;
  DWORD dfFace;
  DWORD dfBitsPointer;
  DWORD dfBitsOffset;
};

struct PfmExtension {
  WORD dfSizeFields;
  DWORD dfExtMetricsOffset;
  DWORD dfExtentTable;
  DWORD dfOriginTable;
  DWORD dfPairKernTable;
  DWORD dfTrackKernTable;
  DWORD dfDriverInfo;
  DWORD dfReserved;
};

struct PfmExtTextMetric {
  SHORT etmSize;
  SHORT etmPointSize;
  SHORT etmOrientation;
  SHORT etmMasterHeight;
  SHORT etmMinScale;
  SHORT etmMaxScale;
  SHORT etmMasterUnits;
  SHORT etmCapHeight;
  SHORT etmXHeight;
  SHORT etmLowerCaseAscent;
  SHORT etmLowerCaseDescent;
  SHORT etmSlant;
  SHORT etmSuperScript;
  SHORT etmSubScript;
  SHORT etmSuperScriptSize;
  SHORT etmSubScriptSize;
  SHORT etmUnderlineOffset;
  SHORT etmUnderlineWidth;
  SHORT etmDoubleUpperUnderlineOffset;
  SHORT etmDoubleLowerUnderlineOffset;
  SHORT etmDoubleUpperUnderlineWidth;
  SHORT etmDoubleLowerUnderlineWidth;
  SHORT etmStrikeOutOffset;
  SHORT etmStrikeOutWidth;
  WORD etmKernPairs;
  WORD etmKernTracks;
};

struct PfmKernPair {
  BYTE first;
  BYTE second;
  SHORT amount;
};
#pragma pack(pop)

static_assert(sizeof(PfmHeader) == 117 && offsetof(PfmHeader, dfVertRes) == 70);
static_assert(offsetof(PfmHeader, dfWeight) == 83 && offsetof(PfmHeader, dfCharSet) == 85);
static_assert(offsetof(PfmHeader, dfPitchAndFamily) == 90 &&
              offsetof(PfmHeader, dfFirstChar) == 95);
static_assert(offsetof(PfmHeader, dfFace) == 105);
static_assert(sizeof(PfmExtension) == 30 && offsetof(PfmExtension, dfDriverInfo) == 22);
static_assert(sizeof(PfmExtTextMetric) == 52 && offsetof(PfmExtTextMetric, etmSlant) == 22);
static_assert(sizeof(PfmKernPair) == 4);

// The head before the metrics image in a font record's data.
inline constexpr DWORD kDeviceFontDataHead = 6;

// The parts of one metrics image, every offset checked. Pointers lie inside
// the image.
struct PfmView {
  const BYTE* pfm;
  DWORD length;
  PfmHeader header;
  PfmExtension extension;
  PfmExtTextMetric etm;
  const char* faceName;    // NUL-terminated inside the image
  const char* secondName;  // likewise
  DWORD extentCount;       // 0 without an extent table
  const BYTE* extents;     // u16 each, unaligned
  DWORD kernCount;
  const BYTE* kernPairs;  // PfmKernPair each
  DWORD fontId;
};

// Checks and views a metrics image; false when anything lies outside it or
// the font id (the hexadecimal driver-info text) is missing or 0.
bool PfmParse(const BYTE* pfm, DWORD length, PfmView* view);

// ------------------------------------------------------ device fonts

struct DeviceFont {
  DWORD version;  // 0x10000
  DWORD totalSize;
  DWORD ifiOffset;
  DWORD kernCount;
  DWORD kernOffset;  // 0 when none
  DWORD dataLength;
  DWORD dataOffset;
  DWORD fontId;
  PfmExtTextMetric etm;
  DWORD widthTableFlag;  // 1 when the device-font reader accepted the data
  DevFontCursor cursor;
  WORD widths[256];
};

struct DeviceFontName {
  const WCHAR* faceName;  // at most 32 characters
  BYTE pitchAndFamily;
  BYTE charSet;
  WORD weight;
  BYTE italic;
};
static_assert(sizeof(DeviceFontName) == 16);

inline constexpr DWORD kDeviceFontVersion = 0x10000;

IFIMETRICS* DeviceFontMetrics(const DeviceFont* font);

// Builds one device font in the PDEV's heap from a font record's data
// (head and metrics image); null when it does not fit or memory is short.
DeviceFont* DeviceFontBuild(RmPdev* pdev, const BYTE* data, DWORD length);
// Loads the device-font table and the name list of the PDEV; 1, or 0 when
// it has none (then count, table and name list are empty).
int DeviceFontsLoad(RmPdev* pdev);
// The name entry of the font with that id, or null.
const DeviceFontName* DeviceFontFindName(const RmPdev* pdev, DWORD id);

// The installed TrueType faces' full names as a new double-NUL list
// (PsMemFree), or null.
WCHAR* SystemTrueTypeNames();

// Font module start (the lock and the default glyph set; FALSE when that set
// cannot be computed) and end.
BOOL DeviceFontModuleStart();
void DeviceFontModuleEnd();
// The glyph set of a visible font (1-based face index): the default set, or
// the Shift-JIS set for fonts of character set 128; null when missing.
FD_GLYPHSET* DeviceFontGlyphSet(RmPdev* pdev, ULONG face);
// A tracked copy of a glyph-set image (FD_GLYPHSET, its runs, then their u32
// handle arrays) with the runs' handle pointers set; null when the runs,
// counts or arrays do not fit the image's size.
FD_GLYPHSET* DeviceFontGlyphSetFromImage(const BYTE* image, std::size_t size);
// The glyph-set resource of the Shift-JIS fonts.
inline constexpr int kGlyphSetResourceType = 260;
inline constexpr int kGlyphSetResourceShiftJis = 6;

// ------------------------------------------------------------- queries
IFIMETRICS* DrvQueryFontImpl(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG_PTR* id);
PVOID DrvQueryFontTreeImpl(DHPDEV dhpdev, ULONG_PTR file, ULONG face, ULONG mode, ULONG_PTR* id);
LONG DrvQueryFontDataImpl(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH glyph, GLYPHDATA* data,
                          PVOID buffer, ULONG size);
BOOL DrvQueryAdvanceWidthsImpl(DHPDEV dhpdev, FONTOBJ* font, ULONG mode, HGLYPH* glyphs,
                               PVOID widths, ULONG count);
inline constexpr LONG kQueryMaxExtentsSize = 124;  // sizeof(FD_DEVICEMETRICS)
