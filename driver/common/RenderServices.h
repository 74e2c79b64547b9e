// Services of the rendering side that the job side calls: the job's main and
// second outputs, the page-output block, the virtual printer and the per-job
// objects, the extended-escape job settings and the document-monitor job
// record. The rendering side defines them; the job side calls them only
// through these declarations, and its tests define doubles of the ones they
// reach.
#pragma once

#include "platform/win/win_types.h"

struct RmPdev;
struct RmJobData;
struct PageOutputParams;
struct VirtualPrinter;
struct ColorCnvObject;
struct ColorJudState;
struct BltState;
struct ImageLinkState;
struct ImgRotBuffer;
struct CompInterface;
struct EscJobSetting;
struct MonJobRecord;
struct ResModule;
struct SettingsBuffer;
struct DeviceSettingsBlock;
struct LayoutTransform;
struct PageLayoutRecord;
struct VarArray;
struct DevFontCursor;
struct DddRecord;
struct JobPaperGeometry;
struct JobPageSetup;
struct LayoutTileGrid;

// ------------------------------------------------------------------ output
// Sends a terminated ANSI text, without its terminator, or `length` bytes to
// the job's main (or second) output, wherever the job's output mode routes
// it: the printer, the chosen file or a temporary file of the preview. 1
// written or nothing to do, 0 failure; when printing, the job output
// channel's result (0 written, -1 failure). The second output answers 1 or
// 0. A failure latches the output error (OutSetError(-1)).
int OutWriteString(RmPdev* pdev, const char* text);
int OutWriteStringSecond(RmPdev* pdev, const char* text);
int OutWriteData(RmPdev* pdev, DWORD length, const void* bytes);
int OutWriteDataSecond(RmPdev* pdev, DWORD length, const void* bytes);
// Sets the job's output mode when its page output begins: 1, or 0 without a
// job record, when the work folder cannot be made or the chosen file name
// does not convert.
int OutModeInit(RmPdev* pdev);
// The page-output block of a job record, or null.
PageOutputParams* JobGetPageBlock(RmJobData* jobData);
// Fills the block from the settings at job start; 1, 0 for a null argument.
int PageBlockInit(RmPdev* pdev, PageOutputParams* block);

// ------------------------------------------------------- virtual printer
VirtualPrinter* VpCreate(RmPdev* pdev, DWORD deviceMemorySize);
int VpDestroy(VirtualPrinter* vp);
void VpResetGraphicsState(VirtualPrinter* vp);
void VpSetPageMode(VirtualPrinter* vp, int mode, int second);
int VpEndPage(VirtualPrinter* vp);
int VpSetDrawingEnabled(VirtualPrinter* vp, int on);
int VpSetTransform(VirtualPrinter* vp, const LayoutTransform* transform);
int VpStoreTransform(VirtualPrinter* vp, const LayoutTransform* transform);
// The virtual printer's empty operation: page ends and the step trace hand
// their calls to it. 0.
int VpNop();
// The virtual printer's page-start operation, empty as well: the values of a
// page-start record (colour class, device code of the paper source, paper
// kind letter, paper width and length in millimetres) reach it unchanged
// and nothing uses them. 0.
int VpNop(VirtualPrinter* vp, BYTE colourClass, BYTE sourceCode, BYTE kindLetter, float width,
          float length);

// -------------------------------------------------------- per-job objects
int ColorCnvCreate(ColorCnvObject** out, const SettingsBuffer* settings, ResModule* resources,
                   HANDLE printer);
// Releases everything and clears the pointer; a null object is accepted.
int ColorCnvDestroy(ColorCnvObject** object);
int ColorJudCreate(ColorJudState** out);
// Frees the state and clears the pointer; a null state is accepted.
int ColorJudDestroy(ColorJudState** state);
// The blit state (its work file owned by `owner`) and the band's image list.
// 0; -1 for a null argument or a work file that cannot be set up, -2 when
// memory is short; on failure both pointers are null.
int BltCreate(BltState** state, ImageLinkState** imageList, const SettingsBuffer* settings,
              const DeviceSettingsBlock* device, const ResModule* owner);
// Deletes the work file, frees both and clears the pointers; -1 for null.
int BltDestroy(BltState** state, ImageLinkState** imageList);
int BltFlushBand(RmPdev* pdev, int mode);
ImgRotBuffer* ImgRotCreate();
int ImgRotDestroy(ImgRotBuffer* buffer);
CompInterface* CompLoadLibrary(const WCHAR* path);
// Ends the compressor and releases the library; the library's answer, 1 for
// a null record.
int CompUnloadLibrary(CompInterface* compression);

// -------------------------------------------- extended-escape job settings
int EscJobSettingInit(EscJobSetting* record, DWORD version, DWORD duplexCapable,
                      DWORD subModeAllowed);
int EscJobSettingApply(SettingsBuffer* settings, EscJobSetting* record);
int EscJobSettingRestore(SettingsBuffer* settings, EscJobSetting* record);
// Frees the job information stored by DRVESC_SET_JOB_INFO and clears the
// PDEV's pointer to it; nothing when none is stored.
void EscJobInfoFree(RmPdev* pdev);

// ------------------------------------------------------ document monitor
int MonJobRecordReset(MonJobRecord* record, HANDLE printer, DWORD mode);

// ------------------------------------------------------------ page layout
// The placement transform of logical page `pageNumber` (1-based) on its
// sheet; an even `side` is a back side. 0, or -1 for a missing argument or a
// degenerate record (a zero extent, a zero zoom or a value that is not
// finite).
int LayoutBuildPageTransform(LayoutTransform* out, const PageLayoutRecord* record, WORD pageNumber,
                             WORD side);
// a := a then b.
void LayoutConcatTransform(LayoutTransform* a, const LayoutTransform* b);
// out := a then b.
void LayoutSetTransformProduct(LayoutTransform* out, const LayoutTransform* a,
                               const LayoutTransform* b);
void LayoutCopyTransform(const LayoutTransform* source, LayoutTransform* out);
// out := transform, then a scale of 72 / xDpi and 72 / yDpi (device pixels
// to points), then y flipped about `height`, then a move by (dx, dy). 0, or
// -1 (out untouched) for a missing transform or a resolution that is not
// positive.
int LayoutScaleTransform(const LayoutTransform* transform, LayoutTransform* out, LONG xDpi,
                         LONG yDpi, float height, float dx, float dy);
// 1 for (kind 1, side 1), (kind 2, side 0) or kind 3, else 0.
int LayoutIsSideFlipped(int kind, int side);
// The walk of a tile grid from its placement: each row of the placement's
// 2x2 part must have exactly one non-zero entry. 0, or -1 for a placement
// that does not map axis onto axis, a missing grid or no cell.
int LayoutPlacementNormalise(LayoutTileGrid* grid);
// The poster grid of a page set-up: its tiles across and down, the paper's
// printable area as the cell, the page placed on the whole grid. 0 or -1.
int JobSetPageGeometry(const JobPageSetup* setup, LayoutTileGrid* grid);
// The placement of cell `n` of the walk (0-based, below columns x rows)
// moved so that the cell lies on the sheet. 0, or -1 for a cell outside the
// grid or the walk, or a missing argument.
int LayoutNupCellTransform(LayoutTransform* out, const LayoutTileGrid* grid, LONG n);

// ------------------------------------------------------------ device fonts
// Selects the device-font face table of the calling thread's job: kind 1 the
// 15-entry table, kind 0 the 7-entry one.
void FontTableSelect(int kind);
int DevFontOpen(const BYTE* record, DevFontCursor* cursor, DWORD size);
WORD DevFontGetWidth(DevFontCursor* cursor, WORD code);

// --------------------------------------------------------- growable arrays
int VarArrayInit(VarArray* array, WORD elementSize, WORD count);
int VarArrayGrow(VarArray* array);
WORD VarArrayCount(const VarArray* array);
WORD VarArrayElementSize(const VarArray* array);
int VarArraySet(VarArray* array, DWORD index, const void* source);
int VarArrayGet(const VarArray* array, DWORD index, void* destination);
int VarArrayFill(VarArray* array, DWORD index, BYTE value);
int VarArrayFree(VarArray* array);

// ------------------------------------------------------------ driver data
// Whether a driver-data paper record's paper code differs from 256.
BOOL DAccessIsPaperWord82Not256(const DddRecord* paperRecord);
// Whether a sheet side fed from paper source `kind` is printed (1) or
// skipped (0): the source's and the output tray's driver-data bytes, and for
// automatic selection and the bypass tray the size-fits flag of the paper
// geometry `side` (may be null) and the media type's byte.
int DddKindAllowsOutput(RmPdev* pdev, const JobPaperGeometry* side, int kind);

// ------------------------------------------------ document-monitor client
// Forward to the client's exports while it is loaded; 0 otherwise.
int MonCallCreateClientId(HANDLE client, char* buffer);
int MonCallCreateJobId(HANDLE client, char* buffer);
int MonCallExec(HANDLE client);
