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
struct ImgRotBuffer;
struct CompInterface;
struct EscJobSetting;
struct MonJobRecord;
struct ResModule;
struct SettingsBuffer;
struct LayoutTransform;

// ------------------------------------------------------------------ output
// Appends a terminated ANSI text, without its terminator, to the job's main
// (or second) output; 1 or 0.
int OutWriteString(RmPdev* pdev, const char* text);
int OutWriteStringSecond(RmPdev* pdev, const char* text);
void OutModeInit(RmPdev* pdev);
// The page-output block of a job record, or null.
PageOutputParams* JobGetPageBlock(RmJobData* jobData);
void PageBlockInit(RmPdev* pdev, PageOutputParams* block);

// ------------------------------------------------------- virtual printer
VirtualPrinter* VpCreate(RmPdev* pdev, DWORD deviceMemorySize);
int VpDestroy(VirtualPrinter* vp);
void VpResetGraphicsState(VirtualPrinter* vp);
void VpSetPageMode(VirtualPrinter* vp, int mode, int second);
int VpEndPage(VirtualPrinter* vp);
int VpSetDrawingEnabled(VirtualPrinter* vp, int on);
int VpSetTransform(VirtualPrinter* vp, const LayoutTransform* transform);
int VpStoreTransform(VirtualPrinter* vp, const LayoutTransform* transform);

// -------------------------------------------------------- per-job objects
int ColorCnvCreate(ColorCnvObject** out, const SettingsBuffer* settings, ResModule* resources,
                   HANDLE printer);
int ColorCnvDestroy(ColorCnvObject* object);
int ColorJudCreate(ColorJudState** out);
int ColorJudDestroy(ColorJudState* state);
int BltCreate(BltState** state, void** imageList, const SettingsBuffer* settings, HMODULE module);
int BltDestroy(BltState* state);
int BltFlushBand(RmPdev* pdev, int mode);
ImgRotBuffer* ImgRotCreate();
int ImgRotDestroy(ImgRotBuffer* buffer);
CompInterface* CompLoadLibrary(const WCHAR* path);
void CompUnloadLibrary(CompInterface* compression);

// -------------------------------------------- extended-escape job settings
void EscJobSettingInit(EscJobSetting* record, DWORD version, DWORD duplexCapable, DWORD kind);
int EscJobSettingApply(SettingsBuffer* settings, EscJobSetting* record);
int EscJobSettingRestore(SettingsBuffer* settings, EscJobSetting* record);

// ------------------------------------------------------ document monitor
int MonJobRecordReset(MonJobRecord* record, HANDLE printer, DWORD mode);
