// Colour conversion of a job: the pixels of images pass the built-in
// transform or an ICC profile (ColorTransform), an optional outside colour
// engine that analyses a batch of images before it corrects them, the image
// colour adjustment (ColorAdjustMatrix) and, for monochrome output, the
// conversion to inverted grey. An image drawn at once is converted by
// ColorCnvConvertImage; images queued in the band's image list are converted
// together by ColorCnvFlushImages when the band is flushed.
// ColorCnvCreate and ColorCnvDestroy are declared in driver/common.
#pragma once

#include "driver/common/RenderServices.h"
#include "driver/render/ColorTransform.h"
#include "driver/settings/base/ColorAdjust.h"
#include "platform/win/win_types.h"

struct ImageLinkState;

// Requested features, fixed at creation.
enum ColorCnvFeature : WORD {
  kColorCnvAdjustMatrix = 0x10,   // brightness, saturation, contrast (277, 281, 285)
  kColorCnvPlainMatrix = 0x20,    // the same from items 274, 278, 282
  kColorCnvBuiltIn = 0x80,        // built-in transform by white point and gamma
  kColorCnvProfile1 = 0x100,      // transform from the profile of item 289
  kColorCnvImageProfile = 0x200,  // images use profile 1 or the profile of item 290
  kColorCnvEngine = 0x400,        // the colour engine is loaded
};

// Steps applied to a blitted image, rebuilt for every image.
enum ColorCnvStep : WORD {
  kColorCnvStepMatrix = 0x02,
  kColorCnvStepBuiltIn = 0x08,
  kColorCnvStepProfile = 0x10,
  kColorCnvStepGrey = 0x20,
  kColorCnvStepEngine = 0x100,
};

// The colour engine's entry points.
using VmcLoad = DWORD (*)(const WCHAR* path);
using VmcFree = void (*)(DWORD handle);
using VmcBegin = WORD (*)(DWORD handle, BYTE mode);
using VmcParam = WORD (*)(DWORD handle, const BYTE* pixels, LONG width, LONG height);
using VmcEnd = WORD (*)(DWORD handle);
using VmcDelete = WORD (*)(DWORD handle);
using VmcConvert = WORD (*)(DWORD handle, const BYTE* source, BYTE* destination, LONG width,
                            LONG height);

struct ColorCnvObject {
  WORD features;  // ColorCnvFeature
  WORD steps;     // ColorCnvStep
  ColorTransform* builtIn;
  ColorTransform* profile1;
  ColorTransform* imageProfile;
  ColorAdjustMatrix* imageMatrix;
  DWORD engineHandle;  // 0: no engine
  ColorTransform transform1;
  ColorTransform transform2;
  ColorAdjustMatrix matrix1;
  ColorAdjustMatrix matrix2;
  ColorAdjustMatrix matrix3;
  HMODULE engineLibrary;
  VmcLoad loadVmc;
  VmcFree freeVmc;
  VmcBegin paramBegin;
  VmcParam param;
  VmcEnd paramEnd;
  VmcDelete deleteParam;
  VmcConvert colorConvert;
  WORD engineMode;  // item 291
};

// The batch key kept in the image list: strips of one picture (same width or
// same height, same caller and depth) form one batch.
struct ColorCnvBatchKey {
  WORD callerCode;
  WORD bitsPerPixel;
  DWORD width;
  DWORD height;
  DWORD firstWidth;
  DWORD firstHeight;
};
static_assert(sizeof(ColorCnvBatchKey) == 20);

// Creates the object with the resources given as a data module (string 1 is
// the warning of a profile that cannot be used). See driver/common.

// Loads the colour engine from `libraryPath` with its data file `dataPath`.
// A missing library, entry point or data file, or an engine that declines
// the data file, leaves no engine; 0 with an engine, 1 without one.
int ColorCnvLoadEngine(ColorCnvObject* object, const WCHAR* libraryPath, const WCHAR* dataPath);
// Prepares the steps of a blitted image; may flush the band of `pdev` when
// the image starts a new batch of the engine. 0, or -1.
int ColorCnvPrepareImage(ColorCnvObject* object, ImageLinkState* imageLinks,
                         const SettingsBuffer* settings, RmPdev* pdev, const BYTE* bits, LONG width,
                         LONG height, WORD bitsPerPixel, BYTE ropKind, DWORD rop, WORD callerCode);
// 6 a new batch, 7 the batch goes on, 8 not an engine image; -1 for a
// missing list.
int ColorCnvBatchCheck(ImageLinkState* imageLinks, LONG width, LONG height, WORD bitsPerPixel,
                       BYTE ropKind, DWORD rop, WORD callerCode);
// Converts one image: format 4 with 24 bits its pixels, format 11 with 1, 4
// or 8 bits its palette. 1 colour result, 2 grey result (one byte a pixel or
// entry), -1.
int ColorCnvConvertImage(ColorCnvObject* object, const BYTE* source, BYTE* destination, LONG width,
                         LONG height, const BYTE* paletteSource, BYTE* paletteDestination,
                         WORD paletteCount, WORD format, WORD bitsPerPixel);
// Converts every queued image in place. 0, -1 (link or lock failure), -2
// (memory), -6 (the colour engine failed).
int ColorCnvFlushImages(ColorCnvObject* object, ImageLinkState* imageLinks, int keepEngine);
// Brush, pattern and text colours (kind 0 or 1): copied unchanged. 1, -1,
// or -5 for a size of 65536 or more.
int ColorCnvPrepareSolid(ColorCnvObject* object, const LONG* judgementState, RmPdev* pdev,
                         const SettingsBuffer* settings, const BYTE* source, BYTE* destination,
                         LONG width, LONG height, int kind);
// 4 while the engine is active for the current batch, else 3; -1 for null.
int ColorCnvGetMode(const ColorCnvObject* object);
