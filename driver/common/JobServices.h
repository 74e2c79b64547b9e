// Services of the job side that the rendering side calls: the job
// controller's document and page steps, the drawing and annotation states,
// the page colour judgement and the page layout pieces the escapes use. The
// job side defines them; the rendering side calls them only through these
// declarations, and its tests define doubles of the ones they reach. The
// render module's accessors, common services and error log have headers of
// their own beside this one (ComSettings.h, ComServices.h, ErrLog.h).
//
// Operations take the PDEV and return 0 for success and -1 for failure
// unless stated; a failed page step marks the job failed (JobStateFlags
// kJobFailed) and later steps fail at once.
#pragma once

#include "platform/win/win_types.h"

struct RmPdev;
struct PageColorSet;
struct JobPageSetup;
struct PageLayoutRecord;

// A 2x3 placement transform: x' = m0*x + m2*y + m4, y' = m1*x + m3*y + m5.
struct LayoutTransform {
  float m[6];
};
static_assert(sizeof(LayoutTransform) == 24);

// ---------------------------------------------------------- job controller
// Resets the job area and builds the job settings from the PDEV's settings.
int JobInit(RmPdev* pdev, HANDLE printer);
// Makes the job objects and starts the job (state exactly kJobStarted).
int JobStart(RmPdev* pdev, const WCHAR* documentName, const WCHAR* outputName, DWORD jobId);
int JobStartLogicalPage(RmPdev* pdev);
int JobStartPhysicalPage(RmPdev* pdev);
// Opens the physical page when none is open; -1 without a started job.
int JobEnsurePage(RmPdev* pdev);
int JobEndPage(RmPdev* pdev);
int JobEndDoc(RmPdev* pdev);
// Clears the job state and frees the job objects; 0.
int JobEnd(RmPdev* pdev);
// Marks the job carried over to `newPdev` by a reset (kJobCarriedOver); -1
// (nothing set) for a missing PDEV, a failed job in either, or a page drawing
// open in `newPdev`.
int JobMarkReset(RmPdev* newPdev, RmPdev* oldPdev);
int JobEscStateInit(RmPdev* pdev);
// Flushes the current band (BltFlushBand with mode 1) before an
// extended-escape bitmap; 1, or -1 when the flush fails.
int JobFlushBand(RmPdev* pdev, const void* bitmapHeader);
int JobWriteOutput(RmPdev* pdev, DWORD length, const void* bytes);
int JobWriteOutputString(RmPdev* pdev, const char* text);

// ------------------------------------------------------- output state
// The output state of the job printed on the calling thread. The output
// error state: 1 while a print-to-file name is chosen or after it was, -1
// when the choice failed or was cancelled or the page output set it; -1
// stops the job's later output writes.
void OutSetError(LONG value);
LONG OutGetError();
// Copies the chosen print-to-file name (up to 259 characters) with its
// terminator into `buffer` (MAX_PATH characters); 0, -1 for a null buffer.
int OutGetFileName(WCHAR* buffer);
// Set by the page output after the preview program ran: 1 when the user
// closed it without printing.
void OutSetPreviewCancelled(LONG value);
LONG OutGetPreviewCancelled();

// --------------------------------------------------- states and annotations
int JobIsBackFace(const RmPdev* pdev);
int JobIsHeaderDrawing(const RmPdev* pdev);
// 1 when the job is started and its page output has begun (kJobStarted and
// kJobPageOutputBegun), else 0.
int JobIsInPage(const RmPdev* pdev);
int JobSetDrawingState(RmPdev* pdev, int headerOn, int annotationOn);
// The placement of a stamp at (x, y) device pixels of the sheet: the page
// set-up with the paper as its page, moved by the stamp position and placed
// as the current logical page of the side; turned by half a turn where a
// booklet or the binding turns the sheet. `turned`: the sheet lies turned.
// 0, or -1 for a missing argument, a resolution that is not positive, a
// position that leaves the paper geometry's range or a placement the layout
// refuses.
int JobSetStampPosition(RmPdev* pdev, LayoutTransform* out, LONG x, LONG y, int turned);

// ------------------------------------------------------ colour judgement
// Adds the colours of `height` rows of `width` pixels, packed without fill
// between rows, to the page colour set. Depth 1, 4 and 8 index `palette`
// (most significant bits first); depth 24 is three bytes a pixel when
// `colourFlag` is set, else one grey byte a pixel. With the flag a pixel or
// palette entry is three bytes b0, b1, b2 (blue, green, red of a DIB) and
// the colour b0 << 16 | b1 << 8 | b2; without it palette entries are grey
// bytes and the colour is grey x 0x010101. Only the entries the pixels index
// are read, never one at or above 1 << depth. A 1-bit row stops once both
// entries were seen; the scan stops when the set turns inactive. 0; the
// failure of an add; -1 for a missing set, pixels or (indexed) palette, an
// inactive set, a negative size, a row size beyond the address space, or a
// depth other than 1, 4, 8 and 24.
int ColorSetScanRows(PageColorSet* set, const BYTE* pixels, LONG width, LONG height,
                     int bitsPerPixel, int colourFlag, const BYTE* palette);
// Turns the set inactive.
void ColorSetReset(PageColorSet* set);
int JudgeIsPageDecided(const RmPdev* pdev);
int JudgeMarkPageColor(RmPdev* pdev);
int JudgeIsStrictMode(const RmPdev* pdev);

// ------------------------------------------------------------ page layout
// The placement record of the page layout (device pixels) from the page
// set-up record; 0, or -1 for a missing argument or a resolution of the
// set-up that is not positive (the record is left alone then).
int LayoutGetPageRect(PageLayoutRecord* placement, const JobPageSetup* setup);
// Copies six 32-bit values; 0, or -1 for a missing argument.
int CopySixInts(const LONG* source, LONG* destination);

// ------------------------------------------------- device-memory regions
int FtsCreate(HANDLE* handle, DWORD size);
int FtsDestroy(HANDLE handle);
int FtsAlloc(HANDLE handle, DWORD tagA, DWORD tagB, DWORD tagC, DWORD* start, DWORD* second,
             DWORD size, int place);

// ------------------------------------------------------ document monitor
// Registers the job with the document monitor: 0 with its job id text in
// `jobName` (65 characters), non-zero when the job is not registered.
int MonJobStart(RmPdev* pdev, WCHAR* jobName);

// ------------------------------------------------------------ PJL framing
// The page prologue of page `pageNumber` (the page-output block's counter):
// the file-name line when copies go by page reference, then the page
// language line. 1 when the file-name line was written, else 0.
int PjlWritePageStart(RmPdev* pdev, int pageNumber);
// The page epilogue: a line feed and the UEL, then, when `startResult` is 1
// and dmCopies is 2 or more, the repeats of the page by reference. 1.
int PjlWritePageEnd(RmPdev* pdev, int pageNumber, int startResult);
// The end-of-job line with the job's stored name, when it has one. 1.
int PjlWriteEoj(RmPdev* pdev);
// The job header of the model code's writer, with the job identifier the
// document monitor gave (or null) in its job-name line. 1.
int PjlWriteHeader(RmPdev* pdev, const WCHAR* jobName);
