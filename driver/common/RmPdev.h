// The PDEV of the graphics library: one per printer device context, made by
// DrvEnablePDEV and handed to every later DDI call. Both signatures must hold
// kRmPdevSignature for the record to be taken as valid. The fields follow the
// order in which the enabling fills them; the job area and the job objects
// are the job side's, the rest the rendering side's.
#pragma once

#include "driver/common/JobRecords.h"
#include "driver/common/RenderRecords.h"
#include "driver/settings/items/SettingRecords.h"
#include "platform/win/win_types.h"

struct DddFile;
struct DeviceFont;
struct DeviceFontName;
struct RmJobData;
struct VirtualPrinter;
struct ImageLinkState;
struct ColorCnvObject;
struct ColorJudState;
struct BltState;
struct CompInterface;
struct ImgRotBuffer;
struct PathState;

// "KRTD" packed with its first character in the most significant byte.
inline constexpr DWORD kRmPdevSignature =
    (DWORD{'K'} << 24) | (DWORD{'R'} << 16) | (DWORD{'T'} << 8) | DWORD{'D'};

// The DDI state word.
enum DdiStateFlags : DWORD {
  kDdiDocumentStarted = 0x4,
  kDdiJobFailed = 0x8,
  kDdiPagesStarted = 0x4000,
  kDdiPageOpen = 0x8000,
  kDdiCarriedOver = 0x100000,
  kDdiHandedOver = 0x80000000,
};

// Objects a job makes at DrvStartDoc and frees at its end.
struct RmJobObjects {
  VirtualPrinter* virtualPrinter;
  ImageLinkState* imageLinks;
  ColorCnvObject* colorCnv;
  ColorJudState* colorJud;
  BltState* blt;
  MonJobRecord monJob;
  CompInterface* comp[2];
  ImgRotBuffer* rotation;
  PathState* pathState;  // kept by the path back ends between calls
};

struct RmPdev {
  DWORD signature;
  SettingsBuffer settings;  // areas 0 and 1 of every setting the library reads
  DeviceSettingsBlock* deviceBlock;
  HANDLE heap;
  HANDLE printer;
  INT logicalResolution;  // item 20 x item 11 / 100
  INT copies;
  HANDLE engineDevice;
  HANDLE surface;
  HANDLE palette;
  DWORD ddiState;  // DdiStateFlags
  // The clip of the drawing calls (ClipSelect): the state (ClipState), the
  // last rectangle clip in device pixels, normalised, and the flattened copy
  // of the last complex clip path in the private heap with its byte size and
  // its number of enumeration batches.
  INT clipState;
  RECTL clipRect;
  BYTE* clipPathCopy;
  DWORD clipPathBytes;
  DWORD clipPathFigures;
  PageGeometry documentGeometry;
  PageGeometry outputGeometry;
  // The output paper's width and length (driver units, not turned) as this
  // PDEV's own devmode gives them: the paper its pages print on. A PDEV that
  // takes over a running job keeps the job's output geometry above, but its
  // pages are printed on this paper.
  LONG sheetPaperWidth;
  LONG sheetPaperLength;
  DddFile* modelFile;
  DddFile* commonFile;
  DeviceFont** deviceFonts;
  DWORD deviceFontCount;
  WCHAR* fontSubTable;  // double-NUL list of name/value pairs
  DeviceFontName** fontNames;
  DWORD* fontIds;  // 0-terminated
  DWORD fontNameCount;
  RmJobData* jobData;
  RmJobArea job;
  EscJobSetting escJobSetting;
  RmJobObjects objects;
  HANDLE deviceMemory;  // the page's device-memory allocator, or null
  DWORD deviceMemoryOn;
  DWORD trailingSignature;
};
