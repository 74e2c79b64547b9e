// The page records between the job controller and the virtual printer: page
// start, end of a logical page, end of a physical page and the placement
// transform. While the page store records a kind (JobState::pageStore has
// kJobStoreRecording and bit 2 + kind), its events are written into the
// stored page; otherwise they go straight to the virtual printer. A stored
// page is later replayed onto a sheet side: its records are read back in
// order and applied, its transforms combined with the side's placement, its
// page start carrying the colour class of the side.
//
// Operations answer 0 or -1; every one fails for a missing PDEV.
#pragma once

#include "driver/common/JobRecords.h"
#include "driver/common/JobServices.h"
#include "driver/job/RmJobData.h"
#include "platform/win/win_types.h"

struct RmPdev;

// Record kinds of a stored page.
enum JobPageRecordKind : WORD {
  kJobRecordPageStart = 0,
  kJobRecordLogicalEnd = 1,
  kJobRecordPhysicalEnd = 2,
  kJobRecordTransform = 3,
};

// What a page-start record holds.
struct JobPageStartRecord {
  BYTE colourClass;  // 1 monochrome, 2 colour (count in the high nibble), 3 as the controller
                     // decides
  BYTE sourceCode;   // device code of the page's paper source
  BYTE kindLetter;   // paper kind
  BYTE unset;
  float width;  // paper, millimetres
  float length;
};
static_assert(sizeof(JobPageStartRecord) == 12);

// Replay flags: which recorded events a replay applies.
enum JobReplayFlags : int {
  kJobReplayPageStart = 1,
  kJobReplayLogicalEnd = 2,
  kJobReplayPhysicalEnd = 4,
  kJobReplayTransform = 8,  // each recorded transform, then the side's placement
};
// A stored page index with this bit stands for no page.
inline constexpr WORD kJobNoPage = 0x8000;
// The override of a replay that keeps the recorded source code.
inline constexpr WORD kJobNoOverride = 0xFFFF;

// ------------------------------------------------------------------ events
// The page start: recorded, or applied with JobApplyPageStart. -1 also when
// page output has not begun or the record cannot be written.
int JobPageStart(RmPdev* pdev, BYTE colourClass, BYTE sourceCode, BYTE kindLetter, float width,
                 float length);
// Hands a page start to the virtual printer's page-start operation.
int JobApplyPageStart(RmPdev* pdev, BYTE colourClass, BYTE sourceCode, BYTE kindLetter, float width,
                      float length);
// The ends of a logical and of a physical page: recorded, or handed to the
// virtual printer's empty operation. -1 also when page output has not begun
// or the record cannot be written.
int JobPageEndLogical(RmPdev* pdev);
int JobPageEndPhysical(RmPdev* pdev);
// The page's placement transform, while a physical page is open (job
// started, page output begun, physical page open; else nothing happens):
// recorded and stored with VpStoreTransform, or made current with
// VpSetTransform. -1 for a missing transform or a record not written.
int JobSetPageTransform(RmPdev* pdev, const LayoutTransform* transform);

// ------------------------------------------------------------------ replay
// Replays stored page `pageIndex`: raw bytes before each record go to the
// page data in pieces of 1024 bytes, records are applied as `flags` ask. A
// page start carries `colourClass` and, unless `override` is kJobNoOverride,
// the low byte of `override` as its source code; a transform is made current
// combined with `placement` (may be null). The virtual printer draws nothing
// while the records are read and gets its drawing switch back on every way
// out. -1 when the store is not open, the page is not stored, a record is of
// an unknown kind or has a wrong length, a record leaves the page, or a
// step fails.
int JobReplayPage(RmPdev* pdev, WORD pageIndex, int flags, BYTE colourClass,
                  const LayoutTransform* placement, WORD override);
// The transform record whose header was just read: with kJobReplayTransform
// the recorded transform, then `placement`, becomes current. -1 for a length
// other than 24, an unread payload or a failed VpSetTransform.
int JobReplayTransform(RmPdev* pdev, const JobStoreRecordHeader* header, int flags,
                       const LayoutTransform* placement);
// Replays `firstPage` onto a sheet side whose other page is `secondPage`
// (kJobNoPage bit: none), with the colour class of the side
// (JobSideColorClass). 0 when the store is not open; -1 when page output has
// not begun, the first page is a real page equal to the second, or the side's
// class or the replay fails (a first page that is no page cannot be
// replayed).
int JobReplaySide(RmPdev* pdev, WORD firstPage, int flags, const LayoutTransform* placement,
                  WORD secondPage, INT force, WORD override);
// Ends the page record at the first stored page, replays it with its page
// start only, and closes the store; needs no page stored before. The
// combined result.
int JobReplayFirstStored(RmPdev* pdev);
// The drawing guard's early end of a recorded page: when the page is open
// (job state bits 0x1 to 0x8), recorded without being held (page-store state
// kJobStoreRecording without 0x2), its colour decided, the colour collection
// off and no page stored before, the page is replayed at once
// (JobReplayFirstStored) and its result returned; 0 otherwise. -1 when the
// page is not open.
int JobFinishRecordedPage(RmPdev* pdev);

// ------------------------------------------------------------------ colour
// The colour class byte of a sheet side of `firstPage` and `secondPage`
// (kJobNoPage bit: none): 3 with `force`; else 1 for monochrome pages (or
// none), 2 when either page is colour, with the colour count of their merged
// sets in the high nibble while the merged set is active (ColorSetClassByte).
// A page colour state other than 0 to 2 gives its low byte and -1.
int JobSideColorClass(RmPdev* pdev, BYTE* out, WORD firstPage, WORD secondPage, INT force);
// A stored page's colour state at its end and its colour set. 0 or -1.
int JobStoreGetPageColor(RmPdev* pdev, LONG* kind, PageColorSet* set, WORD pageIndex);
