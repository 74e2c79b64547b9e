// Records, handles and codes of the printer DDI, as a graphics driver and the
// engine exchange them: surfaces, clip regions, paths, translations,
// transforms, brushes, fonts and strings, the driver's hook table, GDIINFO and
// DEVINFO. Sizes follow the 64-bit data model of platform/win (pointers and
// PTRDIFF 8 bytes, LONG and ULONG 4); each record's size is asserted.
#pragma once

#include <cstddef>

#include "platform/win/win.h"

using FLOATL = float;
using FWORD = SHORT;
using FSHORT = USHORT;
using PTRDIFF = LONG_PTR;
using HGLYPH = ULONG;
using ROP4 = ULONG;
using MIX = ULONG;
// A hook-table entry; callers cast it to the entry point's own type (the
// void() form lets that cast pass the compiler's function-type check).
using PFN = void (*)();

// Both members share the same 4 bytes, with no tag inside: 1.0f stored through e reads back
// through l as 1065353216. The owner's flags must tell which one is valid.
union FLOAT_LONG {
  FLOATL e;
  LONG l;
};

// FIX counts sixteenths of a pixel, so an edge at 2.5 pixels is stored as 40.
struct RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
};

struct POINTE {
  FLOATL x;
  FLOATL y;
};

struct POINTQF {
  LARGE_INTEGER x;
  LARGE_INTEGER y;
};

// ---- Surfaces -------------------------------------------------------------

struct SURFOBJ {
  // The driver's own handle for the surface; hsurf below is the engine's.
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;
  // Address of the top scan, which is not always the lowest address. Scan y starts at pvScan0 + y
  // * lDelta. For a bottom-up bitmap of 10 scans of 40 bytes, lDelta is -40 and pvScan0 is pvBits
  // + 360.
  PVOID pvScan0;
  LONG lDelta;
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
};

// These are format codes, not depths: 16 bits per pixel is 4 and 24 bits per pixel is 5.
inline constexpr ULONG BMF_1BPP = 1;
inline constexpr ULONG BMF_4BPP = 2;
inline constexpr ULONG BMF_8BPP = 3;
inline constexpr ULONG BMF_16BPP = 4;
inline constexpr ULONG BMF_24BPP = 5;
inline constexpr ULONG BMF_32BPP = 6;
// Compressed formats have scans of varying length, so the pvScan0 and lDelta arithmetic cannot
// address their rows.
inline constexpr ULONG BMF_4RLE = 7;
inline constexpr ULONG BMF_8RLE = 8;
inline constexpr ULONG BMF_JPEG = 9;
inline constexpr ULONG BMF_PNG = 10;

inline constexpr FLONG BMF_TOPDOWN = 0x0001;
inline constexpr FLONG BMF_NOZEROINIT = 0x0002;
inline constexpr FLONG BMF_DONTCACHE = 0x0004;
inline constexpr FLONG BMF_USERMEM = 0x0008;

// Values of iType, to be compared whole and not tested as bits: 3 is a kind of its own, and
// STYPE_BITMAP is zero.
inline constexpr USHORT STYPE_BITMAP = 0;
inline constexpr USHORT STYPE_DEVICE = 1;
inline constexpr USHORT STYPE_DEVBITMAP = 3;

// Bits of the hook mask that DdiDevice keeps with its surface. A set bit asks the engine to send
// that drawing call to the driver, so the matching function has to be in the hook table.
inline constexpr FLONG HOOK_BITBLT = 0x00000001;
inline constexpr FLONG HOOK_STRETCHBLT = 0x00000002;
inline constexpr FLONG HOOK_PLGBLT = 0x00000004;
inline constexpr FLONG HOOK_TEXTOUT = 0x00000008;
inline constexpr FLONG HOOK_PAINT = 0x00000010;
inline constexpr FLONG HOOK_STROKEPATH = 0x00000020;
inline constexpr FLONG HOOK_FILLPATH = 0x00000040;
inline constexpr FLONG HOOK_STROKEANDFILLPATH = 0x00000080;
inline constexpr FLONG HOOK_LINETO = 0x00000100;
inline constexpr FLONG HOOK_COPYBITS = 0x00000400;
inline constexpr FLONG HOOK_STRETCHBLTROP = 0x00002000;
// The mask is wider than the union of the bits named above, which is 0x25FF; it adds 0x39000 and
// leaves out 0x200, 0x800 and 0x4000.
inline constexpr FLONG HOOK_FLAGS = 0x0003B5FF;

// ---- Clip regions -----------------------------------------------------------

struct CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  // Decides how the clip is read: with DC_TRIVIAL no clipping is needed, with DC_RECT rclBounds is
  // the whole clip, and with DC_COMPLEX the rectangles must be enumerated.
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
};

// One batch of CLIPOBJ_bEnum: the count, then that many rectangles (the
// buffer the caller gives holds as many as its size allows).
struct ENUMRECTS {
  ULONG c;
  // Declared with one element but used as a variable-length tail: n rectangles take 4 + 16n bytes,
  // so 50 of them need 804. sizeof covers only the first.
  RECTL arcl[1];
};

inline constexpr BYTE DC_TRIVIAL = 0;
inline constexpr BYTE DC_RECT = 1;
inline constexpr BYTE DC_COMPLEX = 3;
inline constexpr BYTE FC_RECT = 1;
inline constexpr BYTE FC_RECT4 = 2;
inline constexpr BYTE FC_COMPLEX = 3;
inline constexpr BYTE TC_RECTANGLES = 0;
inline constexpr BYTE TC_PATHOBJ = 2;
inline constexpr BYTE OC_BANK_CLIP = 1;

inline constexpr ULONG CT_RECTANGLES = 0;
// In the four directions bit 0 means leftward and bit 1 upward, so CD_LEFTUP is 1 + 2 = 3. CD_ANY
// lies outside that scheme.
inline constexpr ULONG CD_RIGHTDOWN = 0;
inline constexpr ULONG CD_LEFTDOWN = 1;
inline constexpr ULONG CD_RIGHTUP = 2;
inline constexpr ULONG CD_LEFTUP = 3;
inline constexpr ULONG CD_ANY = 4;
inline constexpr ULONG ENUM_RECT_LIMIT = 50;

// ---- Paths ----------------------------------------------------------------

struct PATHOBJ {
  FLONG fl;
  ULONG cCurves;
};

struct PATHDATA {
  FLONG flags;
  // Number of points at pptfx. With PD_BEGINSUBPATH the first one is the start point. With
  // PD_BEZIERS the rest are taken in threes, so a starting record with 7 points holds two curves.
  ULONG count;
  POINTFIX* pptfx;
};

// PO_ flags describe a whole path and PD_ flags one record of it. The numbers differ between the
// sets: 0x0001 is PO_BEZIERS here but PD_BEGINSUBPATH there.
inline constexpr FLONG PO_BEZIERS = 0x0001;
inline constexpr FLONG PO_ELLIPSE = 0x0002;
inline constexpr FLONG PO_ALL_INTEGERS = 0x0004;
inline constexpr FLONG PO_ENUM_AS_INTEGERS = 0x0008;

inline constexpr FLONG PD_BEGINSUBPATH = 0x0001;
inline constexpr FLONG PD_ENDSUBPATH = 0x0002;
inline constexpr FLONG PD_RESETSTYLE = 0x0004;
inline constexpr FLONG PD_CLOSEFIGURE = 0x0008;
inline constexpr FLONG PD_BEZIERS = 0x0010;

inline constexpr FLONG FP_ALTERNATEMODE = 1;
inline constexpr FLONG FP_WINDINGMODE = 2;

struct LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  // Holds a float in e when fl has LA_GEOMETRIC, and an integer in l for a cosmetic line. The
  // entries at pstyle and elStyleState follow the same rule.
  FLOAT_LONG elWidth;
  FLOATL eMiterLimit;
  // Number of entries at pstyle, which are alternating dash and gap lengths.
  ULONG cstyle;
  FLOAT_LONG* pstyle;
  FLOAT_LONG elStyleState;
};

inline constexpr FLONG LA_GEOMETRIC = 0x0001;
inline constexpr FLONG LA_ALTERNATE = 0x0002;
// Swaps the roles in the style array: lengths 3, 2 then mean a gap of 3 followed by a dash of 2.
inline constexpr FLONG LA_STARTGAP = 0x0004;
inline constexpr FLONG LA_STYLED = 0x0008;

inline constexpr ULONG JOIN_ROUND = 0;
inline constexpr ULONG JOIN_BEVEL = 1;
inline constexpr ULONG JOIN_MITER = 2;
inline constexpr ULONG ENDCAP_ROUND = 0;
inline constexpr ULONG ENDCAP_SQUARE = 1;
inline constexpr ULONG ENDCAP_BUTT = 2;

// ---- Colour translation and palettes -----------------------------------

struct XLATEOBJ {
  // Identifies the translation so that a driver can cache work derived from it.
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;
  // Indexed by source colour, with cEntries as the bound. It is meaningful when flXlate has
  // XO_TABLE; with XO_TRIVIAL colours pass through unchanged.
  ULONG* pulXlate;
};

inline constexpr FLONG XO_TRIVIAL = 0x0001;
inline constexpr FLONG XO_TABLE = 0x0002;
inline constexpr FLONG XO_TO_MONO = 0x0004;
// These two are palette selectors for a query, not bits of flXlate, although XO_SRCPALETTE equals
// XO_TRIVIAL.
inline constexpr ULONG XO_SRCPALETTE = 1;
inline constexpr ULONG XO_DESTPALETTE = 2;

inline constexpr ULONG PAL_INDEXED = 0x01;
inline constexpr ULONG PAL_BITFIELDS = 0x02;
inline constexpr ULONG PAL_RGB = 0x04;
inline constexpr ULONG PAL_BGR = 0x08;

// ---- Transforms -------------------------------------------------------------

struct XFORMOBJ {
  // The record carries no matrix. A driver passes its address back to the engine, which returns
  // the coefficients as an XFORML.
  ULONG ulReserved;
};

struct XFORML {
  // Points are row vectors: x' = x * eM11 + y * eM21 + eDx and y' = x * eM12 + y * eM22 + eDy.
  // With eM11 = 2, eM21 = 0 and eDx = 5, x = 10 becomes 25.
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
};

// The mode fixes the number format as well as the direction. Under an identity matrix, 3 stays 3
// with XF_LTOL but becomes 48 with XF_LTOFX, whose results are FIX.
inline constexpr ULONG XF_LTOL = 0;
inline constexpr ULONG XF_INV_LTOL = 1;
inline constexpr ULONG XF_LTOFX = 2;
inline constexpr ULONG XF_INV_FXTOL = 3;
// Ordered from simplest to most general, so a caller can compare with < or >.
inline constexpr ULONG GX_IDENTITY = 0;
inline constexpr ULONG GX_OFFSET = 1;
inline constexpr ULONG GX_SCALE = 2;
inline constexpr ULONG GX_GENERAL = 3;
// As an unsigned value this is greater than GX_GENERAL, so test for it before any ordered
// comparison of a complexity result.
inline constexpr ULONG DDI_ERROR = 0xFFFFFFFF;

// ---- Brushes ----------------------------------------------------------------

struct BRUSHOBJ {
  // The value 0xFFFFFFFF means that the brush is not solid; the pattern then has to come from the
  // realized brush at pvRbrush.
  ULONG iSolidColor;
  PVOID pvRbrush;
  FLONG flColorType;
};

inline constexpr ULONG HS_HORIZONTAL = 0;
inline constexpr ULONG HS_VERTICAL = 1;
inline constexpr ULONG HS_FDIAGONAL = 2;
inline constexpr ULONG HS_BDIAGONAL = 3;
inline constexpr ULONG HS_CROSS = 4;
inline constexpr ULONG HS_DIAGCROSS = 5;
// A count, not a style: valid hatch indexes are 0 to 5. DdiDevice::enable sizes the pattern array
// it gives the driver with it.
inline constexpr ULONG HS_DDI_MAX = 6;

// ---- Fonts and strings ----------------------------------------------------

struct FONTOBJ {
  ULONG iUniq;
  ULONG iFace;
  ULONG cxMax;
  FLONG flFontType;
  // Unlike iUniq, which belongs to one realization, this stays the same for all sizes of one
  // TrueType font, so it suits caching of downloaded outlines.
  ULONG_PTR iTTUniq;
  ULONG_PTR iFile;
  SIZE sizLogResPpi;
  ULONG ulStyleSize;
  // Private slot of the driver that draws with the font; pvProducer belongs to the driver that
  // supplies it. Neither side may use the other's slot.
  PVOID pvConsumer;
  PVOID pvProducer;
};

struct GLYPHBITS {
  POINTL ptlOrigin;
  SIZEL sizlBitmap;
  // Start of the glyph's bits, running on past the struct. Rows of a 1-bit glyph are padded to
  // whole bytes, so a 10 by 12 glyph takes 2 * 12 = 24 bytes here.
  BYTE aj[1];
};

// The union does not record which pointer is valid. That follows from the glyph mode in use:
// FO_GLYPHBITS goes with pgb and FO_PATHOBJ with ppo.
union GLYPHDEF {
  GLYPHBITS* pgb;
  PATHOBJ* ppo;
};

struct GLYPHPOS {
  HGLYPH hg;
  GLYPHDEF* pgdf;
  POINTL ptl;
};

struct GLYPHDATA {
  GLYPHDEF gdf;
  HGLYPH hg;
  FIX fxD;
  FIX fxA;
  // Distance from the origin to the right edge of the ink, not the ink width. With fxD = 160, fxA
  // = 16 and fxAB = 128, the ink is 112 units (7 pixels) wide and 32 units (2 pixels) remain after
  // it.
  FIX fxAB;
  FIX fxInkTop;
  FIX fxInkBottom;
  RECTL rclInk;
  POINTQF ptqD;
};

struct STROBJ {
  ULONG cGlyphs;
  FLONG flAccel;
  // Nonzero for a constant advance; positions then follow from the first glyph. In a left-to-right
  // string starting at x = 100 with an increment of 8, glyph 3 sits at 124.
  ULONG ulCharInc;
  RECTL rclBkGround;
  // May be null, in which case the glyph positions have to be enumerated in batches through the
  // engine.
  GLYPHPOS* pgp;
  LPWSTR pwszOrg;
};

// Covers cGlyphs consecutive characters from wcLow. The handle of character c is phg[c - wcLow]:
// with wcLow = 0x41, 0x43 uses phg[2]. Check c against both ends of the run before indexing.
struct WCRUN {
  WCHAR wcLow;
  USHORT cGlyphs;
  HGLYPH* phg;
};

struct FD_GLYPHSET {
  ULONG cjThis;
  FLONG flAccel;
  ULONG cGlyphsSupported;
  ULONG cRuns;
  // First of cRuns runs. The header and run array take 16 + 16 * cRuns bytes, so three runs need
  // 64.
  WCRUN awcrun[1];
};

struct FD_KERNINGPAIR {
  WCHAR wcFirst;
  WCHAR wcSecond;
  // Signed, in the font's design units; a negative value draws the pair closer together.
  FWORD fwdKern;
};

struct FD_XFORM {
  FLOATL eXX;
  FLOATL eXY;
  FLOATL eYX;
  FLOATL eYY;
};

struct FD_DEVICEMETRICS {
  FLONG flRealizedType;
  // Unit vector along the baseline, while pteSide points in the ascender direction. Rotated text
  // therefore needs both to turn ascent and descent into offsets.
  POINTE pteBase;
  POINTE pteSide;
  LONG lD;
  FIX fxMaxAscender;
  FIX fxMaxDescender;
  POINTL ptlUnderline1;
  POINTL ptlStrikeOut;
  POINTL ptlULThickness;
  POINTL ptlSOThickness;
  ULONG cxMax;
  ULONG cyMax;
  // Upper bound in bytes for one glyph's bitmap record, for sizing a buffer that any glyph of the
  // realization fits.
  ULONG cjGlyphMax;
  FD_XFORM fdxQuantized;
  LONG lNonLinearExtLeading;
  LONG lNonLinearIntLeading;
  LONG lNonLinearMaxCharWidth;
  LONG lNonLinearAvgCharWidth;
  LONG lMinA;
  LONG lMinC;
  LONG lMinD;
  LONG alReserved[1];
};

struct PANOSE {
  BYTE bFamilyType;
  BYTE bSerifStyle;
  BYTE bWeight;
  BYTE bProportion;
  BYTE bContrast;
  BYTE bStrokeVariation;
  BYTE bArmStyle;
  BYTE bLetterform;
  BYTE bMidline;
  BYTE bXHeight;
};

// Byte offsets from the start of this record to a FONTDIFF, with zero for a style that is not
// simulated. If dpFontSim is 320 and dpBold is 24, the bold FONTDIFF lies 344 bytes into the
// IFIMETRICS block.
struct FONTSIM {
  PTRDIFF dpBold;
  PTRDIFF dpItalic;
  PTRDIFF dpBoldItalic;
};

struct FONTDIFF {
  BYTE jReserved1;
  BYTE jReserved2;
  BYTE jReserved3;
  BYTE bWeight;
  USHORT usWinWeight;
  FSHORT fsSelection;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  POINTL ptlCaret;
};

struct IFIMETRICS {
  // Size of the whole block, including the strings and tables behind the fixed fields. The dp
  // members are byte offsets from the start of the record, which keeps the block valid when it is
  // copied elsewhere.
  ULONG cjThis;
  ULONG cjIfiExtra;
  PTRDIFF dpwszFamilyName;
  PTRDIFF dpwszStyleName;
  PTRDIFF dpwszFaceName;
  PTRDIFF dpwszUniqueName;
  PTRDIFF dpFontSim;
  LONG lEmbedId;
  LONG lItalicAngle;
  LONG lCharBias;
  PTRDIFF dpCharSets;
  BYTE jWinCharSet;
  BYTE jWinPitchAndFamily;
  USHORT usWinWeight;
  ULONG flInfo;
  USHORT fsSelection;
  USHORT fsType;
  // The scale of the design-unit metrics that follow. With 2048 units per em, an ascender of 1536
  // at 32 pixels per em is 1536 * 32 / 2048 = 24 pixels.
  FWORD fwdUnitsPerEm;
  FWORD fwdLowestPPEm;
  FWORD fwdWinAscender;
  FWORD fwdWinDescender;
  FWORD fwdMacAscender;
  FWORD fwdMacDescender;
  FWORD fwdMacLineGap;
  FWORD fwdTypoAscender;
  FWORD fwdTypoDescender;
  FWORD fwdTypoLineGap;
  FWORD fwdAveCharWidth;
  FWORD fwdMaxCharInc;
  FWORD fwdCapHeight;
  FWORD fwdXHeight;
  FWORD fwdSubscriptXSize;
  FWORD fwdSubscriptYSize;
  FWORD fwdSubscriptXOffset;
  FWORD fwdSubscriptYOffset;
  FWORD fwdSuperscriptXSize;
  FWORD fwdSuperscriptYSize;
  FWORD fwdSuperscriptXOffset;
  FWORD fwdSuperscriptYOffset;
  FWORD fwdUnderscoreSize;
  FWORD fwdUnderscorePosition;
  FWORD fwdStrikeoutSize;
  FWORD fwdStrikeoutPosition;
  BYTE chFirstChar;
  BYTE chLastChar;
  BYTE chDefaultChar;
  BYTE chBreakChar;
  WCHAR wcFirstChar;
  WCHAR wcLastChar;
  WCHAR wcDefaultChar;
  WCHAR wcBreakChar;
  POINTL ptlBaseline;
  POINTL ptlAspect;
  POINTL ptlCaret;
  RECTL rclFontBox;
  BYTE achVendId[4];
  ULONG cKerningPairs;
  ULONG ulPanoseCulture;
  PANOSE panose;
};

inline constexpr FLONG FO_TYPE_RASTER = 0x1;
inline constexpr FLONG FO_TYPE_DEVICE = 0x2;
inline constexpr FLONG FO_TYPE_TRUETYPE = 0x4;
inline constexpr FLONG FO_SIM_BOLD = 0x2000;
inline constexpr FLONG FO_SIM_ITALIC = 0x4000;
// Alternative glyph modes, not flFontType bits: FO_GLYPHBITS has the same value as FO_TYPE_RASTER,
// so the two sets must not be mixed.
inline constexpr ULONG FO_HGLYPHS = 0;
inline constexpr ULONG FO_GLYPHBITS = 1;
inline constexpr ULONG FO_PATHOBJ = 2;

// Bits for STROBJ's flAccel. FD_GLYPHSET has a field of the same name that takes the GS_ bits
// instead, where 0x2 means 8-bit handles.
inline constexpr FLONG SO_FLAG_DEFAULT_PLACEMENT = 0x0001;
inline constexpr FLONG SO_HORIZONTAL = 0x0002;
inline constexpr FLONG SO_VERTICAL = 0x0004;
inline constexpr FLONG SO_REVERSED = 0x0008;
inline constexpr FLONG SO_ZERO_BEARINGS = 0x0010;

inline constexpr FLONG GS_UNICODE_HANDLES = 0x1;
inline constexpr FLONG GS_8BIT_HANDLES = 0x2;
inline constexpr FLONG GS_16BIT_HANDLES = 0x4;

// Each prefix belongs to one entry point's mode argument: QFD_ to DrvQueryFontData, QFT_ to
// DrvQueryFontTree and QAW_ to DrvQueryAdvanceWidths. The numbers overlap between them.
inline constexpr ULONG QFD_GLYPHANDBITMAP = 1;
inline constexpr ULONG QFD_GLYPHANDOUTLINE = 2;
inline constexpr ULONG QFD_MAXEXTENTS = 3;
inline constexpr ULONG QFT_LIGATURES = 1;
inline constexpr ULONG QFT_KERNPAIRS = 2;
inline constexpr ULONG QFT_GLYPHSET = 3;
inline constexpr ULONG QAW_GETWIDTHS = 0;
inline constexpr ULONG QAW_GETEASYWIDTHS = 1;

inline constexpr FLONG FM_INFO_ARB_XFORMS = 0x00000010;
inline constexpr FLONG FM_INFO_CONSTANT_WIDTH = 0x00001000;
inline constexpr FLONG FM_INFO_NOT_CONTIGUOUS = 0x00002000;
inline constexpr FLONG FM_INFO_RIGHT_HANDED = 0x00080000;
inline constexpr FLONG FM_INFO_OPTICALLY_FIXED_PITCH = 0x00400000;
inline constexpr FLONG FM_INFO_DBCS_FIXED_PITCH = 0x10000000;
inline constexpr USHORT FM_SEL_ITALIC = 0x0001;
inline constexpr USHORT FM_SEL_UNDERSCORE = 0x0002;
inline constexpr USHORT FM_SEL_STRIKEOUT = 0x0010;
inline constexpr USHORT FM_SEL_BOLD = 0x0020;
// Belongs in fsType, not in fsSelection, where the same bit is FM_SEL_UNDERSCORE.
inline constexpr USHORT FM_NO_EMBEDDING = 0x0002;

// ---- Device capabilities ----------------------------------------------------

struct CIECHROMA {
  // Fixed-point with four decimals, so a chromaticity of 0.64 is stored as 6400.
  LONG x;
  LONG y;
  LONG Y;
};

struct COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LONG RedGamma;
  LONG GreenGamma;
  LONG BlueGamma;
  LONG MagentaInCyanDye;
  LONG YellowInCyanDye;
  LONG CyanInMagentaDye;
  LONG YellowInMagentaDye;
  LONG CyanInYellowDye;
  LONG MagentaInYellowDye;
};

struct GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  // Length of the pixel's diagonal in the units of the two values above: 3 and 4 would give 5.
  ULONG ulAspectXY;
  // Style advance per pixel, as a fraction over denStyleStep. A step of 1 over 3 makes one style
  // unit three pixels long.
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  // Offset of the printable area from the paper's corner in device pixels: a quarter inch at 600
  // dpi is 150. szlPhysSize is the full sheet, so it can exceed the printable resolution.
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  LPBYTE pHTPatA;
  LPBYTE pHTPatB;
  LPBYTE pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
};

struct DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  // The value 0xFFFFFFFF means the driver has not counted its fonts yet and is to be asked later
  // through DrvQueryFont.
  ULONG cFonts;
  // Takes a BMF_ code, unlike ulHTOutputFormat in GDIINFO, which takes HT_FORMAT_ codes.
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  HPALETTE hpalDefault;
  FLONG flGraphicsCaps2;
};

inline constexpr ULONG DT_PLOTTER = 0;
inline constexpr ULONG DT_RASDISPLAY = 1;
inline constexpr ULONG DT_RASPRINTER = 2;
// Not interchangeable with the BMF_ codes: 8 bits per pixel is 4 here but 3 there, although 4 bits
// per pixel is 2 in both.
inline constexpr ULONG HT_FORMAT_1BPP = 0;
inline constexpr ULONG HT_FORMAT_4BPP = 2;
inline constexpr ULONG HT_FORMAT_8BPP = 4;
inline constexpr ULONG HT_FORMAT_16BPP = 5;
inline constexpr ULONG HT_FORMAT_24BPP = 6;
inline constexpr ULONG HT_FORMAT_32BPP = 7;
inline constexpr ULONG HT_FLAG_SQUARE_DEVICE_PEL = 0x1;
inline constexpr ULONG HT_FLAG_HAS_BLACK_DYE = 0x2;

inline constexpr FLONG GCAPS_BEZIERS = 0x00000001;
inline constexpr FLONG GCAPS_GEOMETRICWIDE = 0x00000002;
inline constexpr FLONG GCAPS_ALTERNATEFILL = 0x00000004;
inline constexpr FLONG GCAPS_WINDINGFILL = 0x00000008;
inline constexpr FLONG GCAPS_HALFTONE = 0x00000010;
inline constexpr FLONG GCAPS_COLOR_DITHER = 0x00000020;
inline constexpr FLONG GCAPS_OPAQUERECT = 0x00000100;
inline constexpr FLONG GCAPS_MONO_DITHER = 0x00000400;
inline constexpr FLONG GCAPS_DONTJOURNAL = 0x00002000;
inline constexpr FLONG GCAPS_FONT_RASTERIZER = 0x40000000;

// ---- The driver's entry points --------------------------------------------

struct DRVFN {
  // Slot number for pfn. Entries may come in any order, since DdiDriver::enable stores them by
  // this value.
  ULONG iFunc;
  PFN pfn;
};

struct DRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
};

struct COLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
};

// DdiDriver::enable passes this as the engine version; the version the driver reports back is
// stored separately.
inline constexpr ULONG DDI_DRIVER_VERSION_NT4 = 0x00020000;
inline constexpr ULONG DDI_DRIVER_VERSION_NT5 = 0x00030000;
inline constexpr ULONG DRVQUERY_USERMODE = 1;
inline constexpr FLONG ED_ABORTDOC = 1;

// Slots of the driver's hook table. The numbers are part of the binary interface and have gaps, so
// they must not be renumbered.
inline constexpr ULONG INDEX_DrvEnablePDEV = 0;
inline constexpr ULONG INDEX_DrvCompletePDEV = 1;
inline constexpr ULONG INDEX_DrvDisablePDEV = 2;
inline constexpr ULONG INDEX_DrvEnableSurface = 3;
inline constexpr ULONG INDEX_DrvDisableSurface = 4;
inline constexpr ULONG INDEX_DrvResetPDEV = 7;
inline constexpr ULONG INDEX_DrvDisableDriver = 8;
inline constexpr ULONG INDEX_DrvRealizeBrush = 12;
inline constexpr ULONG INDEX_DrvStrokePath = 14;
inline constexpr ULONG INDEX_DrvFillPath = 15;
inline constexpr ULONG INDEX_DrvStrokeAndFillPath = 16;
inline constexpr ULONG INDEX_DrvBitBlt = 18;
inline constexpr ULONG INDEX_DrvCopyBits = 19;
inline constexpr ULONG INDEX_DrvStretchBlt = 20;
inline constexpr ULONG INDEX_DrvTextOut = 23;
inline constexpr ULONG INDEX_DrvEscape = 24;
inline constexpr ULONG INDEX_DrvQueryFont = 26;
inline constexpr ULONG INDEX_DrvQueryFontTree = 27;
inline constexpr ULONG INDEX_DrvQueryFontData = 28;
inline constexpr ULONG INDEX_DrvSendPage = 32;
inline constexpr ULONG INDEX_DrvStartPage = 33;
inline constexpr ULONG INDEX_DrvEndDoc = 34;
inline constexpr ULONG INDEX_DrvStartDoc = 35;
inline constexpr ULONG INDEX_DrvGetGlyphMode = 37;
inline constexpr ULONG INDEX_DrvQueryAdvanceWidths = 53;
inline constexpr ULONG INDEX_DrvStartBanding = 57;
inline constexpr ULONG INDEX_DrvNextBand = 58;
inline constexpr ULONG INDEX_DrvStretchBltROP = 69;
// Highest valid index, not a count, which is why DdiDriver's table has INDEX_LAST + 1 = 90 slots.
inline constexpr ULONG INDEX_LAST = 89;

// Types of the driver's entry points, by the hook table's indexes.
using PFN_DrvEnableDriver = BOOL (*)(ULONG engine_version, ULONG cj, DRVENABLEDATA* ded);
using PFN_DrvDisableDriver = void (*)();
using PFN_DrvEnablePDEV = DHPDEV (*)(DEVMODEW* dm, LPWSTR log_address, ULONG patterns,
                                     HSURF* pattern_surfaces, ULONG cj_caps, ULONG* dev_caps,
                                     ULONG cj_dev_info, DEVINFO* dev_info, HDEV hdev,
                                     LPWSTR device_name, HANDLE driver);
using PFN_DrvCompletePDEV = void (*)(DHPDEV, HDEV);
using PFN_DrvDisablePDEV = void (*)(DHPDEV);
using PFN_DrvResetPDEV = BOOL (*)(DHPDEV old_pdev, DHPDEV new_pdev);
using PFN_DrvEnableSurface = HSURF (*)(DHPDEV);
using PFN_DrvDisableSurface = void (*)(DHPDEV);
using PFN_DrvStartDoc = BOOL (*)(SURFOBJ*, LPWSTR doc_name, DWORD job_id);
using PFN_DrvEndDoc = BOOL (*)(SURFOBJ*, FLONG fl);
using PFN_DrvStartPage = BOOL (*)(SURFOBJ*);
using PFN_DrvSendPage = BOOL (*)(SURFOBJ*);
using PFN_DrvStartBanding = BOOL (*)(SURFOBJ*, POINTL*);
using PFN_DrvNextBand = BOOL (*)(SURFOBJ*, POINTL*);
using PFN_DrvBitBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ*, XLATEOBJ*,
                               RECTL* target_rect, POINTL* source_point, POINTL* mask_point,
                               BRUSHOBJ*, POINTL* brush_origin, ROP4);
using PFN_DrvCopyBits = BOOL (*)(SURFOBJ* target, SURFOBJ* source, CLIPOBJ*, XLATEOBJ*,
                                 RECTL* target_rect, POINTL* source_point);
using PFN_DrvStretchBlt = BOOL (*)(SURFOBJ* target, SURFOBJ* source, SURFOBJ* mask, CLIPOBJ*,
                                   XLATEOBJ*, COLORADJUSTMENT*, POINTL* halftone_origin,
                                   RECTL* target_rect, RECTL* source_rect, POINTL* mask_point,
                                   ULONG mode);
using PFN_DrvTextOut = BOOL (*)(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL* extra, RECTL* opaque,
                                BRUSHOBJ* fore, BRUSHOBJ* opaque_brush, POINTL* brush_origin, MIX);
using PFN_DrvStrokePath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ*,
                                   POINTL* brush_origin, LINEATTRS*, MIX);
using PFN_DrvFillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, BRUSHOBJ*, POINTL* brush_origin, MIX,
                                 FLONG options);
using PFN_DrvStrokeAndFillPath = BOOL (*)(SURFOBJ*, PATHOBJ*, CLIPOBJ*, XFORMOBJ*, BRUSHOBJ* stroke,
                                          LINEATTRS*, BRUSHOBJ* fill, POINTL* brush_origin, MIX,
                                          FLONG options);
using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ*, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask,
                                     XLATEOBJ*, ULONG hatch);
using PFN_DrvEscape = ULONG (*)(SURFOBJ*, ULONG escape, ULONG cj_in, PVOID in, ULONG cj_out,
                                PVOID out);
using PFN_DrvGetGlyphMode = ULONG (*)(DHPDEV, FONTOBJ*);
using PFN_DrvQueryFont = IFIMETRICS* (*)(DHPDEV, ULONG_PTR file, ULONG face, ULONG_PTR* id);
using PFN_DrvQueryFontTree = PVOID (*)(DHPDEV, ULONG_PTR file, ULONG face, ULONG mode,
                                       ULONG_PTR* id);
using PFN_DrvQueryFontData = LONG (*)(DHPDEV, FONTOBJ*, ULONG mode, HGLYPH, GLYPHDATA*,
                                      PVOID buffer, ULONG cj);
using PFN_DrvQueryAdvanceWidths = BOOL (*)(DHPDEV, FONTOBJ*, ULONG mode, HGLYPH*, PVOID widths,
                                           ULONG glyphs);

// ---- Sizes and offsets of the 64-bit layout ---------------------------------

static_assert(sizeof(FLOAT_LONG) == 4 && sizeof(RECTFX) == 16 && sizeof(POINTQF) == 16);
// Four 8-byte handles put sizlBitmap at 32. cjBits ends at 44, and 4 bytes of padding then align
// pvBits to 48.
static_assert(sizeof(SURFOBJ) == 80 && offsetof(SURFOBJ, sizlBitmap) == 32);
static_assert(offsetof(SURFOBJ, pvScan0) == 56 && offsetof(SURFOBJ, lDelta) == 64);
static_assert(offsetof(SURFOBJ, iBitmapFormat) == 72 && offsetof(SURFOBJ, fjBitmap) == 78);
static_assert(sizeof(CLIPOBJ) == 24 && offsetof(CLIPOBJ, iDComplexity) == 20);
static_assert(sizeof(ENUMRECTS) == 20 && offsetof(ENUMRECTS, arcl) == 4);
static_assert(sizeof(PATHOBJ) == 8 && sizeof(PATHDATA) == 16 && offsetof(PATHDATA, pptfx) == 8);
// elStyleState ends at 36; the pointer member's alignment rounds the record up to 40.
static_assert(sizeof(LINEATTRS) == 40 && offsetof(LINEATTRS, pstyle) == 24);
static_assert(sizeof(XLATEOBJ) == 24 && offsetof(XLATEOBJ, cEntries) == 12);
static_assert(offsetof(XLATEOBJ, pulXlate) == 16);
static_assert(sizeof(XFORMOBJ) == 4 && sizeof(XFORML) == 24);
static_assert(sizeof(BRUSHOBJ) == 24 && offsetof(BRUSHOBJ, pvRbrush) == 8);
static_assert(offsetof(BRUSHOBJ, flColorType) == 16);
static_assert(sizeof(FONTOBJ) == 64 && offsetof(FONTOBJ, iTTUniq) == 16);
static_assert(offsetof(FONTOBJ, sizLogResPpi) == 32 && offsetof(FONTOBJ, pvConsumer) == 48);
// The one declared byte of aj ends at 17 and the size rounds up to 20, so buffer sizes should
// start from the offset of aj, not from sizeof.
static_assert(sizeof(GLYPHBITS) == 20 && offsetof(GLYPHBITS, aj) == 16);
static_assert(sizeof(GLYPHDEF) == 8 && sizeof(GLYPHPOS) == 24 && offsetof(GLYPHPOS, ptl) == 16);
static_assert(sizeof(GLYPHDATA) == 64 && offsetof(GLYPHDATA, rclInk) == 32);
static_assert(offsetof(GLYPHDATA, ptqD) == 48);
// The rectangle ends at 28, leaving 4 bytes of padding before the pointer at 32.
static_assert(sizeof(STROBJ) == 48 && offsetof(STROBJ, rclBkGround) == 12);
static_assert(offsetof(STROBJ, pgp) == 32 && offsetof(STROBJ, pwszOrg) == 40);
static_assert(sizeof(WCRUN) == 16 && offsetof(WCRUN, phg) == 8);
static_assert(sizeof(FD_GLYPHSET) == 32 && offsetof(FD_GLYPHSET, awcrun) == 16);
static_assert(sizeof(FD_KERNINGPAIR) == 6);
// No member needs 8-byte alignment, so the record ends right after its last LONG with no tail
// padding.
static_assert(sizeof(FD_DEVICEMETRICS) == 124 && offsetof(FD_DEVICEMETRICS, cxMax) == 64);
static_assert(sizeof(PANOSE) == 10 && sizeof(FONTSIM) == 24 && sizeof(FONTDIFF) == 20);
static_assert(sizeof(IFIMETRICS) == 216 && offsetof(IFIMETRICS, dpCharSets) == 64);
static_assert(offsetof(IFIMETRICS, jWinCharSet) == 72 && offsetof(IFIMETRICS, flInfo) == 76);
// The 26 two-byte metrics from fwdUnitsPerEm on take 52 bytes, and 84 + 52 = 136.
static_assert(offsetof(IFIMETRICS, fwdUnitsPerEm) == 84 &&
              offsetof(IFIMETRICS, chFirstChar) == 136);
static_assert(offsetof(IFIMETRICS, ptlBaseline) == 148 && offsetof(IFIMETRICS, rclFontBox) == 172);
// panose ends at 210, and the 8-byte offsets earlier in the record round its size up to 216.
static_assert(offsetof(IFIMETRICS, cKerningPairs) == 192 && offsetof(IFIMETRICS, panose) == 200);
static_assert(sizeof(CIECHROMA) == 12 && sizeof(COLORINFO) == 120);
// Nineteen ULONGs and three LONGs come before ptlPhysOffset: 22 * 4 = 88. The last field ends at
// 316, so 4 bytes of padding complete the 320.
static_assert(sizeof(GDIINFO) == 320 && offsetof(GDIINFO, ptlPhysOffset) == 88);
static_assert(offsetof(GDIINFO, ciDevice) == 108 && offsetof(GDIINFO, ulHTPatternSize) == 236);
static_assert(offsetof(GDIINFO, flHTFlags) == 244 && offsetof(GDIINFO, pHTPatA) == 280);
static_assert(offsetof(GDIINFO, ulPhysicalPixelGamma) == 312);
static_assert(sizeof(DEVINFO) == 312 && offsetof(DEVINFO, lfDefaultFont) == 4);
// Three LOGFONTW records of 92 bytes follow the first flags word: 4 + 276 = 280.
static_assert(offsetof(DEVINFO, cFonts) == 280 && offsetof(DEVINFO, iDitherFormat) == 284);
static_assert(offsetof(DEVINFO, hpalDefault) == 296 && offsetof(DEVINFO, flGraphicsCaps2) == 304);
static_assert(sizeof(DRVFN) == 16 && sizeof(DRVENABLEDATA) == 16);
static_assert(offsetof(DRVENABLEDATA, pdrvfn) == 8 && sizeof(COLORADJUSTMENT) == 24);
