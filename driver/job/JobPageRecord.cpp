/*
 * Page events (page start, logical and physical end, transform) either take effect at once or are
 * written as records into the page store, as the state bits for recording say. A stored page is a
 * run of raw bytes and records in turn; a replay selects the page, copies the raw bytes to the
 * page data and applies the records that the caller's flags ask for. The colour class passed to a
 * replay comes from the colours of the stored pages, which can be read only after the page's
 * record was ended. The store has one read cursor and the virtual printer one drawing switch, so
 * guard objects put both back however a replay ends.
 */
#include "driver/job/JobPageRecord.h"

#include <cstring>

#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/ColorSet.h"
#include "driver/job/JobData.h"
#include "driver/job/Xform.h"

namespace {

// Raw bytes of a stored page go to the page data in pieces of this size.
constexpr DWORD kRawPiece = 1024;
// The page-store state bit of a page held for a later replay.
constexpr LONG kJobStoreHeld = 0x2;
// These masks are compared as a whole: a caller goes on only when all of the bits are set, not
// when some are.
constexpr LONG kPhysicalPageOpen = kJobStarted | kJobPageOutputBegun | kJobPhysicalPageOpen;
constexpr LONG kPageDrawingOpen = kPhysicalPageOpen | kJobPageDrawingOpen;

bool PageOutputBegun(const RmPdev* pdev) {
  return (pdev->job.state.flags & kJobPageOutputBegun) != 0;
}

// The marker is tested as a bit, so any index carrying it counts as no page, whatever its other
// bits hold.
bool IsNoPage(WORD pageIndex) { return (pageIndex & kJobNoPage) != 0; }

// Whether events of `kind` are written into the page being recorded.
bool Records(const RmPdev* pdev, WORD kind) {
  // Recording itself must be fully on, and each kind has its own switch above the two lowest bits:
  // kind 0 is tested at 0x4 and kind 1 at 0x8, clear of the held bit 0x2.
  const LONG state = pdev->job.state.pageStore;
  return (state & kJobStoreRecording) == kJobStoreRecording &&
         (state & (LONG{1} << (2 + kind))) != 0;
}

int WriteRecord(RmPdev* pdev, WORD kind, DWORD length, const void* payload) {
  return JobStoreWriteRecord(pdev->jobData, kind, length, payload) == 0 ? 0 : -1;
}

// An end event is recorded with no payload, and ApplyRecord refuses an end record that has one, so
// both sides must change together.
int PageEnd(RmPdev* pdev, WORD kind) {
  if (pdev == nullptr || !PageOutputBegun(pdev)) return -1;
  if (Records(pdev, kind)) return WriteRecord(pdev, kind, 0, nullptr);
  return VpNop() == 0 ? 0 : -1;
}

// Keeps the virtual printer from drawing while it lives, and gives it back
// its drawing switch on every way out.
class DrawingSwitchedOff {
 public:
  explicit DrawingSwitchedOff(VirtualPrinter* vp) : vp_(vp), kept_(VpSetDrawingEnabled(vp, 0)) {}
  ~DrawingSwitchedOff() { VpSetDrawingEnabled(vp_, kept_); }
  // A copy would set the drawing switch a second time when it is destroyed, perhaps after someone
  // else changed it.
  DrawingSwitchedOff(const DrawingSwitchedOff&) = delete;
  DrawingSwitchedOff& operator=(const DrawingSwitchedOff&) = delete;

 private:
  VirtualPrinter* vp_;
  int kept_;
};

// Closes the store's reader when a replay leaves the page before its end, so
// that the next replay can select a page.
class PageReading {
 public:
  explicit PageReading(RmJobData* record) : record_(record) {}
  ~PageReading() {
    // The mode is checked so that a reader which has already ended is not ended again.
    if (record_->cursor.mode == kJobStoreReading) JobStoreEndRead(record_);
  }
  PageReading(const PageReading&) = delete;
  PageReading& operator=(const PageReading&) = delete;

 private:
  RmJobData* record_;
};

// Hands the raw bytes before the next record header to the page data, a
// piece at a time; a short piece is the last.
int CopyRawBytes(RmJobData* record) {
  BYTE piece[kRawPiece];
  // For example, 2500 bytes come as 1024, 1024 and 452. With exactly 2048 bytes a third read
  // returns 0, and the empty write that follows must return 0 as well.
  for (;;) {
    const int n = JobStoreReadData(record, kRawPiece, piece);
    if (n < 0 || n > static_cast<int>(kRawPiece)) return -1;
    if (JobStoreWritePageData(record, static_cast<DWORD>(n), piece) != n) return -1;
    if (n < static_cast<int>(kRawPiece)) return 0;
  }
}

int ApplyRecord(RmPdev* pdev, const JobStoreRecordHeader& header, int flags, BYTE colourClass,
                const LayoutTransform* placement, WORD override) {
  switch (header.kind) {
    case kJobRecordPageStart: {
      JobPageStartRecord start{};
      BYTE bytes[sizeof start];
      // The payload is read before the flags are looked at: a record that is skipped must still be
      // consumed, or the next read would start inside it.
      if (header.length != sizeof start ||
          JobStoreReadPayload(pdev->jobData, sizeof bytes, bytes) != 0)
        return -1;
      if ((flags & kJobReplayPageStart) == 0) return 0;
      std::memcpy(&start, bytes, sizeof start);
      // The override replaces the recorded source by its low byte; an override of 0x0102 gives
      // source 2.
      const BYTE source =
          override != kJobNoOverride ? static_cast<BYTE>(override & 0xFF) : start.sourceCode;
      // The recorded colour class is passed over in favour of the caller's, since the class is
      // worked out from the page's colours after it was recorded. Letter and sizes stay as
      // recorded.
      return JobApplyPageStart(pdev, colourClass, source, start.kindLetter, start.width,
                               start.length);
    }
    case kJobRecordLogicalEnd:
    case kJobRecordPhysicalEnd: {
      if (header.length != 0) return -1;
      const int flag =
          header.kind == kJobRecordLogicalEnd ? kJobReplayLogicalEnd : kJobReplayPhysicalEnd;
      if ((flags & flag) == 0) return 0;
      return VpNop() == 0 ? 0 : -1;
    }
    case kJobRecordTransform:
      return JobReplayTransform(pdev, &header, flags, placement);
    // An unknown kind stops the replay, because its payload would otherwise be left unread.
    default:
      return -1;
  }
}

}  // namespace

// ------------------------------------------------------------------ events

int JobPageStart(RmPdev* pdev, BYTE colourClass, BYTE sourceCode, BYTE kindLetter, float width,
                 float length) {
  if (pdev == nullptr || !PageOutputBegun(pdev)) return -1;
  if (!Records(pdev, kJobRecordPageStart))
    return JobApplyPageStart(pdev, colourClass, sourceCode, kindLetter, width, length);
  // The structure is stored byte for byte and ApplyRecord checks its size, so a change of its
  // layout makes pages already stored unreadable.
  const JobPageStartRecord start{colourClass, sourceCode, kindLetter, 0, width, length};
  BYTE bytes[sizeof start];
  std::memcpy(bytes, &start, sizeof start);
  return WriteRecord(pdev, kJobRecordPageStart, sizeof bytes, bytes);
}

int JobApplyPageStart(RmPdev* pdev, BYTE colourClass, BYTE sourceCode, BYTE kindLetter, float width,
                      float length) {
  if (pdev == nullptr) return -1;
  return VpNop(pdev->objects.virtualPrinter, colourClass, sourceCode, kindLetter, width, length) ==
                 0
             ? 0
             : -1;
}

int JobPageEndLogical(RmPdev* pdev) { return PageEnd(pdev, kJobRecordLogicalEnd); }

int JobPageEndPhysical(RmPdev* pdev) { return PageEnd(pdev, kJobRecordPhysicalEnd); }

int JobSetPageTransform(RmPdev* pdev, const LayoutTransform* transform) {
  if (pdev == nullptr || transform == nullptr) return -1;
  // Without an open physical page the transform is dropped and the call still succeeds, so a
  // result of 0 does not prove that it was set.
  if ((pdev->job.state.flags & kPhysicalPageOpen) != kPhysicalPageOpen) return 0;
  VirtualPrinter* vp = pdev->objects.virtualPrinter;
  if (!Records(pdev, kJobRecordTransform)) return VpSetTransform(vp, transform) == 0 ? 0 : -1;
  // While recording, the virtual printer is still told of the transform, and that happens even if
  // the write failed; either failure gives -1. The payload is the array m alone, while the replay
  // expects the size of the whole LayoutTransform, so a further member there would make each
  // recorded transform fail.
  int result = WriteRecord(pdev, kJobRecordTransform, sizeof transform->m, transform->m);
  if (VpStoreTransform(vp, transform) != 0) result = -1;
  return result;
}

// ------------------------------------------------------------------ replay

int JobReplayPage(RmPdev* pdev, WORD pageIndex, int flags, BYTE colourClass,
                  const LayoutTransform* placement, WORD override) {
  if (pdev == nullptr) return -1;
  RmJobData* record = pdev->jobData;
  if (JobStoreIsOpen(record) == 0 || JobStoreSelectPage(record, pageIndex) != 0) return -1;
  // The guards are made after the page is selected, so an early refusal leaves the reader and the
  // drawing switch untouched. They end in reverse order: drawing is restored first, then the
  // reader is closed.
  const PageReading reading(record);
  const DrawingSwitchedOff drawingOff(pdev->objects.virtualPrinter);
  for (;;) {
    if (CopyRawBytes(record) != 0) return -1;
    JobStoreRecordHeader header{};
    const int read = JobStoreReadRecordHeader(record, &header);
    // The one successful way out: the page ended where a header would begin. Records applied
    // before a later failure are not undone.
    if (read == kJobStoreNoRecord) return 0;
    // A header that cannot be read, or that leaves the page, loses the rest
    // of the page.
    if (read != 0) return -1;
    if (ApplyRecord(pdev, header, flags, colourClass, placement, override) != 0) return -1;
  }
}

int JobReplayTransform(RmPdev* pdev, const JobStoreRecordHeader* header, int flags,
                       const LayoutTransform* placement) {
  if (pdev == nullptr || header == nullptr) return -1;
  BYTE bytes[sizeof(LayoutTransform)];
  // As in ApplyRecord, the payload is consumed before the flag is tested, so a skipped transform
  // leaves the reader at the next bytes.
  if (header->length != sizeof bytes ||
      JobStoreReadPayload(pdev->jobData, sizeof bytes, bytes) != 0)
    return -1;
  if ((flags & kJobReplayTransform) == 0) return 0;
  LayoutTransform t{};
  XformLoad(&t, bytes);
  // Composes in place, with t as both operand and result. Without a placement the recorded
  // transform is used unchanged.
  if (placement != nullptr) XformCompose(&t, &t, placement);
  return VpSetTransform(pdev->objects.virtualPrinter, &t) == 0 ? 0 : -1;
}

int JobReplaySide(RmPdev* pdev, WORD firstPage, int flags, const LayoutTransform* placement,
                  WORD secondPage, INT force, WORD override) {
  if (pdev == nullptr || !PageOutputBegun(pdev)) return -1;
  // With no store open there is nothing to replay, and that counts as success.
  if ((pdev->job.state.pageStore & kJobStoreOpen) == 0) return 0;
  if (!IsNoPage(firstPage) && firstPage == secondPage) return -1;
  BYTE colourClass = 0;
  // The second page only adds its colours to the class; the first alone is replayed. A failure
  // here does not stop the replay, which goes on with the class set so far, but the result stays
  // -1.
  int result = JobSideColorClass(pdev, &colourClass, firstPage, secondPage, force);
  if (JobReplayPage(pdev, firstPage, flags, colourClass, placement, override) != 0) result = -1;
  return result;
}

int JobReplayFirstStored(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  const JobPageCounters& counters = pdev->job.state.counters;
  if (counters.storedPageCount != 0) return -1;
  // Copied before the page is ended, because counters refers to the live state and not to a
  // snapshot.
  const WORD first = counters.firstStoredPage;
  // The page must be ended first, since JobStoreGetPageColor refuses pages whose record is still
  // open. The replay then asks for the page start alone: raw bytes are copied, while end and
  // transform records are read and skipped. The store is closed even after a failure.
  int result = JobStoreEndPage(pdev, first) == 0 ? 0 : -1;
  if (JobReplaySide(pdev, first, kJobReplayPageStart, nullptr, kJobNoOverride, 0, kJobNoOverride) !=
      0)
    result = -1;
  if (JobStoreClose(pdev) != 0) result = -1;
  return result;
}

int JobFinishRecordedPage(RmPdev* pdev) {
  if (pdev == nullptr) return -1;
  const JobState& state = pdev->job.state;
  if ((state.flags & kPageDrawingOpen) != kPageDrawingOpen) return -1;
  const bool recorded = (state.pageStore & kJobStoreRecording) == kJobStoreRecording &&
                        (state.pageStore & kJobStoreHeld) == 0;
  // A page that is held, has no page colour, has an active colour set or follows stored pages
  // stays in the store, and the call succeeds without a replay.
  if (!recorded || state.pageColour == 0 || state.colourSet.active != 0 ||
      state.counters.storedPageCount != 0)
    return 0;
  return JobReplayFirstStored(pdev);
}

// The band flush before an extended-escape bitmap sits with the events: like
// them it reaches the rendering side.
int JobFlushBand(RmPdev* pdev, const void*) {
  if (pdev == nullptr) return -1;
  return BltFlushBand(pdev, 1) == 0 ? 1 : -1;
}

// ------------------------------------------------------------------ colour

int JobStoreGetPageColor(RmPdev* pdev, LONG* kind, PageColorSet* set, WORD pageIndex) {
  if (pdev == nullptr || pdev->jobData == nullptr || kind == nullptr || set == nullptr) return -1;
  // Only a page whose record was ended has its colours.
  const RmJobData* record = pdev->jobData;
  // Testing the lower bound first keeps the subtraction from going below zero. With first page 3
  // and a count of 2, pages 3 and 4 pass, and page 5 fails because 5 - 3 is not below 2.
  if (pageIndex < record->firstStoredPage ||
      pageIndex - record->firstStoredPage >= record->storedPageCount)
    return -1;
  // Read into a local record, so the caller's kind and set change only on success.
  JobStorePageRecord page{};
  if (JobStoreReadPageRecord(record, pageIndex, &page) != 0) return -1;
  *kind = page.colourState;
  *set = page.colours;
  return 0;
}

int JobSideColorClass(RmPdev* pdev, BYTE* out, WORD firstPage, WORD secondPage, INT force) {
  // The output gets 3 when forced, else 1, before any page is read, so the caller has a class even
  // when a later step returns -1.
  if (pdev == nullptr || out == nullptr) return -1;
  *out = force != 0 ? 3 : 1;
  const bool hasFirst = !IsNoPage(firstPage);
  const bool hasSecond = !IsNoPage(secondPage);
  if (!hasFirst && !hasSecond) return 0;
  PageColorSet set{};
  LONG kind = 0;
  if (hasFirst && hasSecond) {
    PageColorSet other{};
    LONG otherKind = 0;
    if (JobStoreGetPageColor(pdev, &kind, &set, firstPage) != 0 ||
        JobStoreGetPageColor(pdev, &otherKind, &other, secondPage) != 0 ||
        ColorSetMerge(&set, &other) != 0)
      return -1;
    // Two pages give 2 as soon as one of them is 2, and 1 otherwise: kinds 0 and 0 become 1, kinds
    // 1 and 2 become 2. An unexpected kind is therefore reported only for a single page.
    kind = kind == 2 || otherKind == 2 ? 2 : 1;
  } else if (JobStoreGetPageColor(pdev, &kind, &set, hasFirst ? firstPage : secondPage) != 0) {
    return -1;
  }
  int result = 0;
  BYTE colourClass = 0;
  if (force != 0)
    colourClass = 3;
  else if (kind == 0 || kind == 1)
    colourClass = 1;
  else if (kind == 2)
    colourClass = 2;
  else {
    // An unexpected kind is passed on by its low byte and reported: kind 7 gives class 7 with
    // result -1.
    colourClass = static_cast<BYTE>(kind & 0xFF);
    result = -1;
  }
  // The final byte is made from the colour set and the class together, also after an unexpected
  // kind, so the output may be filled in although the result is -1.
  if (ColorSetClassByte(&set, colourClass, out) != 0) result = -1;
  return result;
}
