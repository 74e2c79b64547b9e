// The page store of the job data store: stored pages' records and index in
// two growable arrays, their record streams in a temporary work file.
#include <cstdint>
#include <cstring>

#include "driver/common/RenderServices.h"
#include "driver/common/RmPdev.h"
#include "driver/job/ColorSet.h"
#include "driver/job/JobData.h"

namespace {

// Record offsets are kept as signed 32-bit numbers.
constexpr std::uint64_t kMaxOffset = 0x7FFFFFFF;

RmJobData* RecordOf(RmPdev* pdev) { return pdev != nullptr ? pdev->jobData : nullptr; }

bool IsRecording(LONG state) { return (state & kJobStoreRecording) == kJobStoreRecording; }

// -1 and not 0 marks a cursor without records, since offset 0 is a valid place for the first
// record of an empty file.
void ResetCursor(JobStoreCursor* cursor) {
  *cursor = JobStoreCursor{};
  cursor->firstRecord = -1;
  cursor->lastRecord = -1;
}

void FreeArrays(RmJobData* record) {
  VarArrayFree(&record->pageRecords);
  VarArrayFree(&record->index);
}

// The array slot of a page; -1 outside the stored range or the array.
long SlotOf(const RmJobData* record, const VarArray* array, WORD elementSize, WORD pageIndex) {
  // With first page 5, page 7 has slot 2. The count is that of the array, which may have grown
  // past the stored pages, so a caller that needs a finished page must also compare with
  // storedPageCount.
  if (VarArrayElementSize(array) != elementSize || pageIndex < record->firstStoredPage) return -1;
  const long slot = long{pageIndex} - record->firstStoredPage;
  return slot < VarArrayCount(array) ? slot : -1;
}

long PageSlot(const RmJobData* record, WORD pageIndex) {
  return SlotOf(record, &record->pageRecords, sizeof(JobStorePageRecord), pageIndex);
}

// Grows an array until `slot` lies in it.
bool Reach(VarArray* array, long slot) {
  while (slot >= VarArrayCount(array))
    if (VarArrayGrow(array) != 0) return false;
  return true;
}

bool WriteAt(TmpFile* file, std::uint64_t offset, const void* bytes, DWORD n) {
  return TmpFileSeek(file, static_cast<LONGLONG>(offset)) == static_cast<LONGLONG>(offset) &&
         TmpFileWrite(file, bytes, n) == static_cast<int>(n);
}

bool ReadAt(TmpFile* file, std::uint64_t offset, void* bytes, DWORD n) {
  return TmpFileSeek(file, static_cast<LONGLONG>(offset)) == static_cast<LONGLONG>(offset) &&
         TmpFileRead(file, bytes, n) == static_cast<int>(n);
}

// Begins page `pageIndex` in the record: a zero-filled page record, the index
// entry {size, size, -1}, the writer at the end of the file, output state 2.
int BeginRecordPage(RmJobData* record, WORD pageIndex) {
  // Pages are stored without gaps: with first page 5 and three pages stored, only page 8 is
  // accepted.
  if (std::uint32_t{pageIndex} != std::uint32_t{record->firstStoredPage} + record->storedPageCount)
    return -1;
  // The flush precedes the size, so bytes it still adds to the file do not fall into the new page.
  // Its failure is reported at the end but does not stop the page.
  int result = JobOutputFlush(record);
  const long slot = record->storedPageCount;
  const LONGLONG size = TmpFileSize(&record->storeFile);
  if (size < 0 || static_cast<std::uint64_t>(size) > kMaxOffset) return -1;
  if (!Reach(&record->pageRecords, slot) ||
      VarArrayFill(&record->pageRecords, static_cast<DWORD>(slot), 0) != 0 ||
      !Reach(&record->index, slot))
    return -1;
  const JobStoreIndexEntry entry{static_cast<DWORD>(size), static_cast<DWORD>(size), -1};
  if (VarArraySet(&record->index, static_cast<DWORD>(slot), &entry) != 0) return -1;
  if (TmpFileSeekEnd(&record->storeFile) != size) return -1;
  ResetCursor(&record->cursor);
  // Set only after every step that can fail. An early return leaves the mode and output state as
  // they were, and EndRecordPage then refuses the page and does not count it.
  record->cursor.mode = kJobStoreWriting;
  record->outputState = kJobOutputPageRecording;
  return result;
}

// Ends the page in the record: its index entry is completed, the count goes
// up, output state 1.
int EndRecordPage(RmJobData* record) {
  // Must run before the size is read, or buffered page data would lie behind the recorded end.
  int result = JobOutputFlush(record);
  if (record->outputState != kJobOutputPageRecording || record->cursor.mode != kJobStoreWriting)
    return -1;
  const DWORD slot = record->storedPageCount;
  JobStoreIndexEntry entry{};
  const LONGLONG size = TmpFileSize(&record->storeFile);
  // From here errors are only noted: the output still goes back to the printer and the page still
  // takes up its slot, so that later pages keep their numbers.
  if (size < 0 || VarArrayGet(&record->index, slot, &entry) != 0) result = -1;
  entry.firstRecord = record->cursor.firstRecord;
  // Without a size the page ends where it starts; casting a negative size would give an end near 4
  // GB.
  entry.end = static_cast<DWORD>(size < 0 ? entry.start : size);
  if (VarArraySet(&record->index, slot, &entry) != 0) result = -1;
  record->outputState = kJobOutputPrinter;
  ResetCursor(&record->cursor);
  ++record->storedPageCount;
  return result;
}

}  // namespace

int JobStoreOpen(RmPdev* pdev, WORD firstPage, WORD step) {
  RmJobData* record = RecordOf(pdev);
  if (record == nullptr || (pdev->job.state.flags & kJobPageOutputBegun) == 0 ||
      pdev->job.state.pageStore != 0)
    return -1;
  pdev->job.state.pageStore = kJobStoreOpen;
  // The page range is kept twice, in the PDEV's counters and in the record. The record's count
  // leads, and JobStoreEndPage copies it across.
  pdev->job.state.counters.firstStoredPage = firstPage;
  pdev->job.state.counters.storedPageCount = 0;
  record->firstStoredPage = firstPage;
  record->storedPageCount = 0;
  ResetCursor(&record->cursor);
  if (VarArrayInit(&record->pageRecords, sizeof(JobStorePageRecord), step) != 0 ||
      VarArrayInit(&record->index, sizeof(JobStoreIndexEntry), step) != 0 ||
      TmpFileCreate(&record->storeFile) != 0) {
    FreeArrays(record);
    return -1;
  }
  return 0;
}

int JobStoreBeginPage(RmPdev* pdev, WORD pageIndex, LONG colourType, DWORD kinds, INT active,
                      WORD capacity, INT mode) {
  RmJobData* record = RecordOf(pdev);
  if (record == nullptr || pdev->job.state.pageStore != kJobStoreOpen || kinds == 0 ||
      (kinds & ~static_cast<DWORD>(kJobStoreKindMask)) != 0)
    return -1;
  int result = 0;
  // From here on the PDEV counts as recording even if a step below fails, so JobStoreEndPage is
  // needed after -1 too, to bring the state back to kJobStoreOpen.
  pdev->job.state.pageStore = kJobStoreRecording | static_cast<LONG>(kinds);
  if (colourType >= 0 && colourType <= 2)
    pdev->job.state.pageColour = colourType;
  else
    result = -1;
  if (ColorSetInit(&pdev->job.state.colourSet, active, capacity, mode) != 0) result = -1;
  if (BeginRecordPage(record, pageIndex) != 0) result = -1;
  return result;
}

int JobStoreEndPage(RmPdev* pdev, WORD pageIndex) {
  RmJobData* record = RecordOf(pdev);
  if (record == nullptr) return -1;
  const LONG state = pdev->job.state.pageStore;
  if (!IsRecording(state)) return 0;
  int result = 0;
  // The colours go into the record of the page being recorded only.
  JobStorePageRecord page{};
  const long slot = PageSlot(record, pageIndex);
  // The count goes up only in EndRecordPage, so until then it equals the slot of the page being
  // recorded; this step must stay ahead of that call.
  if (slot < 0 || slot != record->storedPageCount ||
      VarArrayGet(&record->pageRecords, static_cast<DWORD>(slot), &page) != 0) {
    result = -1;
  } else {
    // The entry is read, changed and written back whole, which keeps the geometry and layout that
    // JobStoreSetPageRecord put there.
    page.colours = pdev->job.state.colourSet;
    page.colourState = pdev->job.state.pageColour;
    if (VarArraySet(&record->pageRecords, static_cast<DWORD>(slot), &page) != 0) result = -1;
  }
  if (EndRecordPage(record) != 0) result = -1;
  pdev->job.state.pageStore = kJobStoreOpen;
  if (state < kJobStoreOpen || state > (kJobStoreOpen | 0x3F)) return -1;
  // The PDEV counts the pages the record holds: a page that was never begun
  // in the record is not counted.
  pdev->job.state.counters.storedPageCount = record->storedPageCount;
  return result;
}

int JobStoreClose(RmPdev* pdev) {
  RmJobData* record = RecordOf(pdev);
  if (record == nullptr) return -1;
  const LONG state = pdev->job.state.pageStore;
  // A closed store gives 0, so a second close changes nothing; during recording the page must be
  // ended first.
  if (state == 0) return 0;
  if (IsRecording(state)) return -1;
  record->firstStoredPage = 0;
  record->storedPageCount = 0;
  pdev->job.state.counters.firstStoredPage = 0;
  pdev->job.state.counters.storedPageCount = 0;
  FreeArrays(record);
  ResetCursor(&record->cursor);
  const int result = TmpFileDelete(&record->storeFile) == 0 ? 0 : -1;
  pdev->job.state.pageStore = 0;
  return result;
}

// Call it after JobStoreBeginPage for that page, since beginning a page zero-fills its entry and
// would wipe out the geometry. The colours in the entry are kept by reading it first.
int JobStoreSetPageRecord(RmPdev* pdev, const JobPaperGeometry* geometry, INT layout,
                          WORD pageIndex) {
  RmJobData* record = RecordOf(pdev);
  if (record == nullptr || geometry == nullptr) return -1;
  const long slot = PageSlot(record, pageIndex);
  JobStorePageRecord page{};
  if (slot < 0 || VarArrayGet(&record->pageRecords, static_cast<DWORD>(slot), &page) != 0)
    return -1;
  page.geometry = *geometry;
  page.layout = layout;
  return VarArraySet(&record->pageRecords, static_cast<DWORD>(slot), &page) == 0 ? 0 : -1;
}

int JobStoreGetPageRecord(RmPdev* pdev, JobPaperGeometry* geometry, INT* layout, WORD pageIndex) {
  JobStorePageRecord page{};
  if (geometry == nullptr || layout == nullptr ||
      JobStoreReadPageRecord(RecordOf(pdev), pageIndex, &page) != 0)
    return -1;
  *geometry = page.geometry;
  *layout = page.layout;
  return 0;
}

int JobStoreReadPageRecord(const RmJobData* record, WORD pageIndex, JobStorePageRecord* out) {
  if (record == nullptr || out == nullptr) return -1;
  const long slot = PageSlot(record, pageIndex);
  if (slot < 0) return -1;
  return VarArrayGet(&record->pageRecords, static_cast<DWORD>(slot), out) == 0 ? 0 : -1;
}

int JobStoreIsOpen(const RmJobData* record) {
  return record != nullptr && TmpFileState(&record->storeFile) == 1 ? 1 : 0;
}

// Appends a record, a header and its payload, to the page being recorded. Stream bytes may lie
// between records, so each header stores the distance to the next one, and the first one's offset
// goes into the page's index entry. The length must fit the header's WORD, hence the limit 0xFFFF.
int JobStoreWriteRecord(RmJobData* record, WORD kind, DWORD length, const void* payload) {
  if (record == nullptr || (payload == nullptr && length > 0) || length > 0xFFFF ||
      !JobStoreIsOpen(record) || TmpFileSeekEnd(&record->storeFile) < 0)
    return -1;
  int result = JobOutputFlush(record);
  JobStoreCursor& w = record->cursor;
  TmpFile* file = &record->storeFile;
  if (w.mode != kJobStoreWriting) return -1;
  const LONGLONG size = TmpFileSize(file);
  if (size < 0 ||
      static_cast<std::uint64_t>(size) + sizeof(JobStoreRecordHeader) + length > kMaxOffset)
    return -1;
  const auto offset = static_cast<std::uint64_t>(size);
  if (w.firstRecord < 0) {
    w.firstRecord = static_cast<LONG>(offset);
  } else {
    // The previous header is patched once its successor's place is known. With the last record at
    // 1000 and this one at 1240, 240 goes to offset 1004, behind the kind and length words.
    const auto distance = static_cast<DWORD>(offset - static_cast<std::uint64_t>(w.lastRecord));
    if (!WriteAt(file, static_cast<std::uint64_t>(w.lastRecord) + 4, &distance, sizeof distance))
      return -1;
  }
  // Distance 0 marks the last record of the page until another follows; the reader then takes the
  // page end.
  const JobStoreRecordHeader header{kind, static_cast<WORD>(length), 0};
  if (!WriteAt(file, offset, &header, sizeof header) ||
      (length > 0 && TmpFileWrite(file, payload, length) != static_cast<int>(length)))
    return -1;
  w.lastRecord = static_cast<LONG>(offset);
  if (TmpFileSize(file) != static_cast<LONGLONG>(offset + sizeof header + length)) return -1;
  return result;
}

// ----------------------------------------------------------------- reader

int JobStoreSelectPage(RmJobData* record, WORD pageIndex) {
  if (record == nullptr || record->cursor.mode != kJobStoreIdle) return -1;
  const long slot = SlotOf(record, &record->index, sizeof(JobStoreIndexEntry), pageIndex);
  JobStoreIndexEntry entry{};
  // The page under recording has a slot equal to the count and is refused: its index entry is not
  // complete yet.
  if (slot < 0 || slot >= record->storedPageCount ||
      VarArrayGet(&record->index, static_cast<DWORD>(slot), &entry) != 0)
    return -1;
  const LONGLONG size = TmpFileSize(&record->storeFile);
  // An entry that does not lie in the file is not read at all.
  if (size < 0 || entry.start > entry.end || entry.end > static_cast<std::uint64_t>(size))
    return -1;
  if (entry.firstRecord >= 0 && (static_cast<DWORD>(entry.firstRecord) < entry.start ||
                                 static_cast<DWORD>(entry.firstRecord) > entry.end))
    return -1;
  JobStoreCursor& r = record->cursor;
  r.mode = kJobStoreReading;
  r.readOffset = entry.start;
  r.pageEnd = entry.end;
  // A page without records is stream data up to its end. With start 4096, end 5000 and first
  // record 4500, JobStoreReadData first serves 404 bytes, and then a header is due.
  r.nextRecord = entry.firstRecord >= 0 ? static_cast<DWORD>(entry.firstRecord) : entry.end;
  return 0;
}

int JobStoreReadData(RmJobData* record, DWORD n, void* buffer) {
  if (record == nullptr || record->cursor.mode != kJobStoreReading) return -1;
  if (n == 0) return 0;
  if (buffer == nullptr) return -1;
  JobStoreCursor& r = record->cursor;
  // Stops at the next record even if more was asked for; 0 for a non-zero `n` means a header or
  // the page end is due.
  const DWORD count = n < r.nextRecord - r.readOffset ? n : r.nextRecord - r.readOffset;
  if (count == 0) return 0;
  if (count > 0x7FFFFFFF || !ReadAt(&record->storeFile, r.readOffset, buffer, count)) return -1;
  r.readOffset += count;
  return static_cast<int>(count);
}

int JobStoreReadRecordHeader(RmJobData* record, JobStoreRecordHeader* out) {
  if (record == nullptr || out == nullptr || record->cursor.mode != kJobStoreReading) return -1;
  JobStoreCursor& r = record->cursor;
  if (r.readOffset != r.nextRecord) return -1;
  if (r.readOffset == r.pageEnd) {
    // The page end also ends reading, so JobStoreEndRead would now give -1; it serves to leave a
    // page early.
    ResetCursor(&r);
    return kJobStoreNoRecord;
  }
  const std::uint64_t at = r.readOffset;
  const std::uint64_t afterHeader = at + sizeof(JobStoreRecordHeader);
  JobStoreRecordHeader header{};
  if (afterHeader > r.pageEnd || !ReadAt(&record->storeFile, at, &header, sizeof header)) return -1;
  // The payload must end before the next header, and the next header must
  // start inside the page.
  const std::uint64_t next = header.distance == 0 ? r.pageEnd : at + header.distance;
  // For a header at 1000 with length 40 and distance 240, the payload ends at 1048, before 1240.
  // Then JobStoreReadPayload takes 40 bytes and JobStoreReadData the 192 stream bytes after them.
  if (afterHeader + header.length > next || next > r.pageEnd) return -1;
  r.readOffset = static_cast<DWORD>(afterHeader);
  r.nextRecord = static_cast<DWORD>(next);
  *out = header;
  return 0;
}

int JobStoreReadPayload(RmJobData* record, DWORD length, void* buffer) {
  if (record == nullptr || record->cursor.mode != kJobStoreReading) return -1;
  if (length == 0) return 0;
  if (buffer == nullptr) return -1;
  JobStoreCursor& r = record->cursor;
  // All or nothing, unlike JobStoreReadData: a length beyond the next record fails and the offset
  // stays. The length is the caller's to take from the header.
  if (length > r.nextRecord - r.readOffset || length > 0x7FFFFFFF ||
      !ReadAt(&record->storeFile, r.readOffset, buffer, length))
    return -1;
  r.readOffset += length;
  return 0;
}

int JobStoreEndRead(RmJobData* record) {
  if (record == nullptr || record->cursor.mode != kJobStoreReading) return -1;
  ResetCursor(&record->cursor);
  return 0;
}
