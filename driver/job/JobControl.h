// The job controller: the spine of the job side. The DDI back ends call it
// from DrvStartDoc to DrvEndDoc (JobInit, JobStart, JobStartLogicalPage,
// JobStartPhysicalPage, JobEnsurePage, JobEndPage, JobEndDoc, JobEnd; declared
// for them in driver/common/JobServices.h). It keeps the job state and the
// page counters in the PDEV, owns the objects that live for one job, and
// decides for every page whether its records go straight to the virtual
// printer or are recorded in the job store and replayed later
// (driver/job/JobReplay.h).
//
// Operations take the PDEV and answer 0 or -1 unless stated; the steps of
// one operation are ORed, so later steps still run after a failure. A failed
// page step marks the job failed (kJobFailed) and every later operation
// fails at once.
#pragma once

#include "driver/common/JobServices.h"
#include "platform/win/win_types.h"

struct RmPdev;
struct JobPageSetup;
struct FaxDestinationRecord;

// Device-data versions the controller tests.
inline constexpr DWORD kJobVersionCompression1 = 0x1010801;  // first compression slot
inline constexpr DWORD kJobVersionCompression2 = 0x1010901;  // second compression slot
inline constexpr DWORD kJobVersionLateCopies = 0x1010903;    // copies need no blank back
inline constexpr DWORD kJobVersionNoLogicalEnd = 0x1020000;  // blank sides end physically only

// Device capability bits (driver data header field 26).
inline constexpr DWORD kJobCapFontTable15 = 0x800;
inline constexpr DWORD kJobCapFontTable7 = 0x1000;

// Page-store record kinds the controller records with.
inline constexpr DWORD kJobKindsHeld = 0x02;
inline constexpr DWORD kJobKindsColourPage = 0x04;  // page start only
inline constexpr DWORD kJobKindsPoster = 0x26;
inline constexpr DWORD kJobKindsBooklet = 0x3E;
// Pages the store's arrays grow by when a job stores its pages.
inline constexpr WORD kJobStoreStep = 80;

// Device item 5404 as a version word, kept within the versions the job
// settings accept.
DWORD JobGetDeviceVersion(RmPdev* pdev);
// `version` when it lies within the accepted versions and device item 4612
// is set, else the lowest version.
DWORD JobSettingsVersionCheck(RmPdev* pdev, DWORD version);
// 1 when `bit` of the device capability word is set, else 0.
int JobHasDeviceCapability(RmPdev* pdev, DWORD bit);

// Marks the job failed, closes its output channel and frees the job
// objects: the result of the freeing; -1 when the job already failed or
// never started.
int JobFail(RmPdev* pdev);

// The physical page's set-up and end, run by the page start and end.
int JobSetupPhysicalPage(RmPdev* pdev);
int JobEndPhysicalPage(RmPdev* pdev);
// The end of a logical page (a page without drawing is opened first).
int JobEndLogicalPage(RmPdev* pdev);
// The booklet's sheet end: ends the page record and, with booklet sections,
// replays a full section.
int JobEndBookletSheet(RmPdev* pdev);

// 1 when the side being left needs a printed blank back face: a duplex back
// side the paper source prints, not a booklet, in reverse order, or at the
// job end (`atJobEnd`) with copies the driver makes on older device data.
int JobNeedsBackFace(RmPdev* pdev, int atJobEnd);
// Leaves a back face out; with `emit`, or in reverse order, a blank side is
// emitted. 0 on a front side.
int JobSkipBackFace(RmPdev* pdev, int emit);
// A blank sheet side on paper source `source`; -1 (no source in particular,
// as a booklet's blank side) carries device code 0.
int JobEmitBlankSide(RmPdev* pdev, int source);

// The job header: the document-monitor registration and the PJL job header
// when PJL framing is on and no second output is written. Always 0.
int JobWriteHeader(RmPdev* pdev);
// The fax cover page for `destination`, on the cover paper. A failure fails
// the job.
int JobFaxCoverPass(RmPdev* pdev, const FaxDestinationRecord* destination);
// Frees the job objects: -1 when any release failed; 0 in a fax job.
int JobFreeObjects(RmPdev* pdev);
// The current page's transform, made current or recorded; nothing unless a
// physical page is open.
int JobApplyPageTransform(RmPdev* pdev);

// ------------------------------------------------------------- step trace
// The step trace: while it is on, each step label becomes one line
// "\"<stamp><names><elapsed><label>\"" in the graphics library's trace log
// and is handed, in pieces of at most 255 bytes, to the virtual printer's
// empty operation. Off by default; the setting is the process's.
void JobSetStepTrace(int on);
// Composes the line of `label` into `out` (`size` bytes with the
// terminator): a time stamp "[%04d,%02d/%02d,%02d:%02d:%02d]" when
// `stamp`, the document name and port in square brackets when `names`, the
// elapsed time "[%ldms]" since the job start and the label, between double
// quotes. The length, or -1 when it does not fit (out is then empty).
int JobComposeTraceLine(const RmPdev* pdev, const char* label, int stamp, int names, char* out,
                        DWORD size);
int JobTraceStep(RmPdev* pdev, const char* label);
